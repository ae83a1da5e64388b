/*
 * Gives a fuzz run a disposable folder, input files in it and quiet output. The folder change
 * holds for the whole process, so relative paths opened later land there too.
 */
#include "fuzz/FuzzSupport.hh"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <streambuf>

namespace fuzz {

std::string EnterScratchFolder() {
  const char* base = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset. mkdtemp overwrites the six X's in place, so the pattern must
  // be a writable string, and folder points into it.
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/ev-fuzz-XXXXXX";
  const char* folder = mkdtemp(&pattern[0]);
  if (folder == nullptr || chdir(folder) != 0) {
    std::perror("fuzz: cannot make a scratch folder");
    std::abort();
  }
  return folder;
}

void EmptyFolder(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") std::remove((folder + "/" + name).c_str());
  }
  closedir(dir);
}

void WriteFile(const std::string& path, const char* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data, static_cast<std::streamsize>(size));
}

namespace {

// Accepts and forgets every character.
class NullBuffer : public std::streambuf {
 protected:
  // Flushing may pass eof here; not_eof turns it into another value, since returning eof would
  // signal failure.
  int overflow(int c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

}  // namespace

void SilenceStandardStreams() {
  // Static because both streams keep the pointer after this function returns.
  static NullBuffer null_buffer;
  std::cout.rdbuf(&null_buffer);
  std::cerr.rdbuf(&null_buffer);
}

}  // namespace fuzz
