// jemalloc's settings, which it reads at the first allocation. It makes four arenas per core,
// while a run has about twenty threads: on a machine of many cores the pages each arena keeps
// half used add tens of MiB to the peak memory and buy no speed. Eight arenas are what a
// two-core machine gets by default. Linked only into programs built with jemalloc.
extern "C" {
extern const char* malloc_conf;
const char* malloc_conf = "narenas:8";
}
