// Leak-check suppressions of the test program: libtesseract 5.3 keeps some word-list (dawg) records of
// the Hebrew model unreleased when an engine ends, which the engine stand-ins' recognition reaches. Only
// leaks allocated inside libtesseract are suppressed; the sanitizer build reads this through its hook.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libtesseract.so\n";
}
