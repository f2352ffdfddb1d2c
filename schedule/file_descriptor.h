#ifndef TARQUEL_SCHEDULE_FILE_DESCRIPTOR_H
#define TARQUEL_SCHEDULE_FILE_DESCRIPTOR_H

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <utility>

/// Owns one open file descriptor. Close() reports the result of close(2);
/// the destructor closes what is still open and ignores the result, which
/// only happens while a stop unwinds and an earlier failure is being
/// reported already.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int Descriptor) : Fd(Descriptor) {}
  FileDescriptor(FileDescriptor&& Other) noexcept : Fd(std::exchange(Other.Fd, -1)) {}
  FileDescriptor& operator=(FileDescriptor&& Other) noexcept {
    if (this != &Other) {
      Reset();
      Fd = std::exchange(Other.Fd, -1);
    }
    return *this;
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { Reset(); }

  [[nodiscard]] int Get() const { return Fd; }
  [[nodiscard]] bool IsOpen() const { return Fd >= 0; }

  /// Closes the descriptor; returns 0 or the errno of close(2). The
  /// descriptor counts as closed either way, as on Linux.
  [[nodiscard]] int Close() {
    const int Result = ::close(std::exchange(Fd, -1));
    return Result == 0 ? 0 : errno;
  }

 private:
  void Reset() {
    if (Fd >= 0) (void)::close(std::exchange(Fd, -1));
  }
  int Fd = -1;
};

/// The error number a write that stores fewer bytes than asked reports.
inline constexpr int ShortWriteError = 101;

/// Writes Size bytes with one write(2), retried only when a signal
/// interrupted it before anything was written. Returns 0 when all bytes were
/// stored, the errno of a failed call, or ShortWriteError for a short write.
[[nodiscard]] inline int WriteBytes(int Fd, const void* Bytes, std::size_t Size) {
  for (;;) {
    const ssize_t Written = ::write(Fd, Bytes, Size);
    if (Written >= 0) return static_cast<std::size_t>(Written) == Size ? 0 : ShortWriteError;
    if (errno != EINTR) return errno;
  }
}

#endif  // TARQUEL_SCHEDULE_FILE_DESCRIPTOR_H
