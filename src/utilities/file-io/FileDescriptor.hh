#pragma once

namespace FileIO {

// The one owner of an open file descriptor: move-only, and closes it exactly
// once, when the owner goes or at Close, whichever comes first.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  // Takes over descriptor; -1 (or any negative value) holds none.
  explicit FileDescriptor(int descriptor) noexcept : _descriptor(descriptor < 0 ? -1 : descriptor) {}
  FileDescriptor(FileDescriptor&& other) noexcept : _descriptor(other.release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  // Closes the descriptor held, if any; what close says is dropped.
  ~FileDescriptor() { reset(); }

  int get() const { return _descriptor; }
  explicit operator bool() const { return _descriptor >= 0; }

  // Hands the descriptor over to the caller, who closes it; holds none after.
  int release() noexcept;
  // Closes the descriptor held and takes over descriptor instead.
  void reset(int descriptor = -1) noexcept;
  // Closes the descriptor now and says whether close succeeded: a write to a
  // full disk may fail only here. False with errno set (EBADF when none is
  // held); none is held after, whatever close said.
  bool Close() noexcept;

 private:
  int _descriptor = -1;
};

}  // namespace FileIO
