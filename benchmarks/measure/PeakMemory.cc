// Runs a command and reports its wall time, its CPU time and peak resident memory.
//
//   bench_peak_memory RESULT_FILE COMMAND [ARGS...]
//
// A child forked by a large process (a Python harness) would carry that
// process's resident size into its own peak, which the kernel keeps across
// exec; forked from this small program, the command's peak is its own.
// The CPU time is user and system time of the command and of every process
// it waited for (its workers): all a batch node's cores give the run.
// Writes "seconds=S cpu_seconds=C max_rss_kib=K" to RESULT_FILE and exits
// with the command's status.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_peak_memory RESULT_FILE COMMAND [ARGS...]\n");
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child < 0) {
    std::perror("bench_peak_memory: fork");
    return 2;
  }
  if (child == 0) {
    execvp(argv[2], argv + 2);
    std::fprintf(stderr, "bench_peak_memory: cannot run %s: %s\n", argv[2], std::strerror(errno));
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  while (wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      std::perror("bench_peak_memory: wait4");
      return 2;
    }
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  const auto seconds = [](const struct timeval& t) { return static_cast<double>(t.tv_sec) + 1e-6 * t.tv_usec; };
  const double cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  std::FILE* result = std::fopen(argv[1], "w");
  if (result == nullptr ||
      std::fprintf(result, "seconds=%.6f cpu_seconds=%.6f max_rss_kib=%ld\n", elapsed.count(), cpu, usage.ru_maxrss) <
          0 ||
      std::fclose(result) != 0) {
    std::fprintf(stderr, "bench_peak_memory: cannot write %s\n", argv[1]);
    return 2;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}
