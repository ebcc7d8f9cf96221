#!/bin/sh
# Prints docs/modules.md: every module id of the four plug-ins with its class, source file and
# description file, read from the places where the modules register.
#   scripts/module-table.sh                          print the table
#   scripts/module-table.sh --check PLUGHOST PLUGINS fail unless docs/modules.md is what this prints
#                                                    and its ids are the ids each built plug-in lists
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)

# One line per module: plug-in, id, class, source, description (tab-separated), sorted by id.
rows() {
    cd "$root" && perl -e '
        use strict;
        use warnings;
        sub slurp { local (@ARGV, $/) = @_; return scalar <>; }
        my @rows;
        # Newer interface: the id registered with the factory; the description fragment beside the
        # source that names the same id.
        my %newer = ("sampler" => "zorsampler", "guitools" => "qoguitools",
                     "guitools/animated" => "qoguitools");
        for my $dir (sort keys %newer) {
            my %description;
            for my $json (glob "$dir/*.module.json") {
                $description{$1} = $json if slurp($json) =~ /"id"\s*:\s*"([^"]*)"/;
            }
            for my $source (glob "$dir/*.cpp") {
                my $text = slurp($source);
                my @found;
                push @found, [$2, $1] while $text =~ /registerGuiModule<(\w+)>\(\s*u"([^"]*)"\s*\)/g;
                push @found, [$1, $2]
                    while $text =~ /RegisterModule\(\s*u"([^"]*)"\s*,[^,]*,\s*&mp::createModule<(\w+)>/g;
                for (@found) {
                    my ($id, $class) = @$_;
                    my $json = $description{$id} // die "no description names \"$id\" in $dir\n";
                    push @rows, [$newer{$dir}, $id, $class, "`$source`", "`$json`"];
                }
            }
        }
        # Older interface: the id in the identity that getModuleProperties reports, the class that
        # makeModule makes, declared in a header of the same folder.
        my %older = ("polyglide" => "jqpolyglide", "voicemute" => "jqvoicemute");
        for my $dir (sort keys %older) {
            for my $entry (glob "$dir/*.cpp") {
                my $text = slurp($entry);
                next unless $text =~ /ModuleIdentity\s+\w+\s*\{\s*"[^"]*"\s*,\s*"([^"]*)"/;
                my $id = $1;
                $text =~ /makeModuleOf<((?:\w+::)*(\w+))>/ or die "no makeModuleOf in $entry\n";
                my ($class, $short) = ($1, $2);
                my ($header) = grep { slurp($_) =~ /class\s+$short\s*:\s*public\s+sdk2::SEModule_base/ }
                               glob "$dir/*.h";
                die "no header declares $class in $dir\n" unless $header;
                push @rows, [$older{$dir}, $id, $class, "`$header`, id in `$entry`",
                             "none: describes its pins itself"];
            }
        }
        for (sort { lc($a->[1]) cmp lc($b->[1]) or $a->[1] cmp $b->[1] } @rows) {
            print join("\t", @$_), "\n";
        }
    '
}

table() {
    cat <<'EOF'
# Modules

Every module of the four plug-ins, by id. The id is the exact registered text, quoted because some
ids have blanks at the end. Newer-interface modules register in their source
(`RegisterModule(u"...")`, or guitools' `registerGuiModule<Class>(u"...")`) and describe their pins
in the `.module.json` beside it, which the build merges into `<plugin>.json`
(`docs/module-descriptions.md`). Older-interface modules report their id from
`getModuleProperties` (the identity in the folder's entry file) and describe their pins
themselves.

`scripts/module-table.sh` prints this file from the sources; the test `docs_module_table` checks
that the file is what the script prints and that its ids are the ids the built plug-ins list with
`build/bin/plughost modules build/plugins/<plugin>.so` (zorsampler, qoguitools, jqpolyglide,
jqvoicemute). After adding, renaming or moving a module: `scripts/module-table.sh > docs/modules.md`.

| id | plug-in | class | source | description file |
|---|---|---|---|---|
EOF
    printf '%s\n' "$all" | awk -F '\t' '{ printf "| `\"%s\"` | %s | `%s` | %s | %s |\n", $2, $1, $3, $4, $5 }'
}

all=$(rows) # fails here, before printing anything, when a source does not parse

if [ "${1:-}" != "--check" ]; then
    table
    exit 0
fi

[ $# -eq 3 ] || { echo "usage: $0 [--check PLUGHOST PLUGIN_DIR]" >&2; exit 2; }
plughost=$2
plugins=$3
status=0
if ! table | diff -u "$root/docs/modules.md" -; then
    echo "docs/modules.md is out of date: scripts/module-table.sh > docs/modules.md" >&2
    status=1
fi
for plugin in zorsampler qoguitools jqpolyglide jqvoicemute; do
    listed=$("$plughost" modules "$plugins/$plugin.so" | sed 's/^"\(.*\)"[a-z ]*$/\1/' | LC_ALL=C sort)
    tabled=$(printf '%s\n' "$all" | awk -F '\t' -v p="$plugin" '$1 == p { print $2 }' | LC_ALL=C sort)
    if [ -z "$listed" ] || [ "$listed" != "$tabled" ]; then
        echo "$plugin: the table's ids differ from what plughost modules lists" >&2
        printf 'listed:\n%s\ntabled:\n%s\n' "$listed" "$tabled" >&2
        status=1
    fi
done
exit $status
