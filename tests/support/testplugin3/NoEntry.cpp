// A loadable library that is not a plug-in: it exports a function, but not MP_GetFactory.
extern "C" __attribute__((visibility("default"))) int notAPlugin() {
    return 1;
}
