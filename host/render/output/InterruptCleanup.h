// Temporary files that an interrupt must not leave behind. While any is registered, SIGINT,
// SIGTERM, SIGHUP and SIGPIPE (a reader of standard output that went away) remove every
// registered file and end the process with status 128 + the signal's number; a signal that the
// process was started to ignore (nohup) stays ignored.
//
// The handler only calls unlink and _exit, both safe in a signal handler, on a fixed table of
// paths copied in beforehand: nothing is allocated and no lock is taken when the signal comes.
// The table is changed with those signals blocked in the calling thread, and a slot becomes
// visible to the handler only once its path is complete. Meant for the thread that writes the
// outputs, before worker threads exist or while they block those signals too.
#pragma once

#include <signal.h>

namespace plughost::render::output {

class InterruptCleanup {
public:
    // Blocks the signals in the calling thread for its lifetime, so that a file created and
    // registered in that time is never left behind by a signal that comes between the two.
    class Hold {
    public:
        Hold();
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        sigset_t previous_; // the caller's signal mask
    };

    // Registers path (installing the handlers the first time); the slot to release, or -1 when
    // the table is full or the path too long, so that the file is not covered.
    static int add(const char* path);
    // The file was renamed or removed: an interrupt leaves it alone from now on.
    static void release(int slot);
};

} // namespace plughost::render::output
