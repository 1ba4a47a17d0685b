#include "output/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <vector>

#include "base/temporary_files.h"
#include "output/output_path.h"

namespace {

// Text handed to an output at a time.
constexpr std::size_t kBlock = 64 * 1024;
// Text this long given at once is written as it is, without a copy.
constexpr std::size_t kDirectBlock = 16 * 1024;

std::string Reason(int error) { return std::strerror(error); }

// The permission bits a new file gets: what the user's umask allows.
mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

bool WriteAll(int fd, std::string_view text, std::string& error) {
  while (!text.empty()) {
    const ssize_t n = write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      error = Reason(errno);
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// A named file: a temporary file renamed over the name at Commit, or the
// file itself when it is not a regular file.
class FileOutput : public Output {
 public:
  FileOutput(int fd, std::string finalPath, std::string tempPath, mode_t mode,
             TemporaryFiles* temporaries)
      : fd_(fd),
        finalPath_(std::move(finalPath)),
        tempPath_(std::move(tempPath)),
        mode_(mode),
        temporaries_(temporaries) {}
  FileOutput(const FileOutput&) = delete;
  FileOutput& operator=(const FileOutput&) = delete;
  ~FileOutput() override {
    if (fd_ >= 0) close(fd_);
    if (!tempPath_.empty() && !committed_) RemoveTemporary(temporaries_, tempPath_);
  }

  bool Write(std::string_view text) override {
    if (!error_.empty() || fd_ < 0) return false;
    return WriteAll(fd_, text, error_);
  }

  bool Prepare() override {
    if (prepared_) return true;
    if (!error_.empty() || fd_ < 0) return false;
    // The whole text on the disk, with the old file's permission bits,
    // before it may take the old file's place.
    if (!tempPath_.empty() && (fsync(fd_) != 0 || fchmod(fd_, mode_) != 0)) {
      error_ = Reason(errno);
      return false;
    }
    prepared_ = CloseChecked();
    return prepared_;
  }

  bool Commit() override {
    if (!Prepare()) return false;
    if (tempPath_.empty() || committed_) return true;
    if (!RenameTemporary(temporaries_, tempPath_, finalPath_)) {
      error_ = Reason(errno);
      return false;
    }
    committed_ = true;
    return true;
  }

  const std::string& Error() const override { return error_; }

 private:
  bool CloseChecked() {
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) {
      error_ = Reason(errno);
      return false;
    }
    return true;
  }

  int fd_;
  std::string finalPath_;
  std::string tempPath_;  // empty when writing the file itself
  mode_t mode_;
  TemporaryFiles* temporaries_;  // none: the temporary file is not kept in a list
  bool prepared_ = false;
  bool committed_ = false;
  std::string error_;
};

// Text kept in an unnamed temporary file until it is sent on.
class DeferredOutput : public Output {
 public:
  DeferredOutput(std::FILE* file, std::ostream& out) : file_(file), out_(out) {}
  DeferredOutput(const DeferredOutput&) = delete;
  DeferredOutput& operator=(const DeferredOutput&) = delete;
  ~DeferredOutput() override { std::fclose(file_); }

  bool Write(std::string_view text) override {
    if (!error_.empty()) return false;
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) error_ = Reason(errno);
    return error_.empty();
  }

  bool Prepare() override {
    if (!error_.empty()) return false;
    if (std::fflush(file_) != 0) error_ = Reason(errno);
    return error_.empty();
  }

  bool Commit() override {
    if (!Prepare()) return false;
    if (std::fseek(file_, 0, SEEK_SET) != 0) {
      error_ = Reason(errno);
      return false;
    }
    std::vector<char> block(kBlock);
    for (;;) {
      const std::size_t n = std::fread(block.data(), 1, block.size(), file_);
      if (n == 0) break;
      errno = 0;
      out_.write(block.data(), static_cast<std::streamsize>(n));
      if (!out_) {
        error_ = errno != 0 ? Reason(errno) : "write error";
        return false;
      }
    }
    errno = 0;
    out_.flush();
    if (!out_) error_ = errno != 0 ? Reason(errno) : "write error";
    return error_.empty();
  }

  const std::string& Error() const override { return error_; }

 private:
  std::FILE* file_;
  std::ostream& out_;
  std::string error_;
};

}  // namespace

std::unique_ptr<Output> OpenDeferredOutput(std::ostream& out, std::string& error) {
  std::FILE* file = std::tmpfile();
  if (file == nullptr) {
    error = Reason(errno);
    return nullptr;
  }
  return std::make_unique<DeferredOutput>(file, out);
}

std::unique_ptr<Output> OpenOutputFile(const std::string& name, std::string& error) {
  return OpenOutputFileKept(name, error, nullptr);
}

std::unique_ptr<Output> OpenOutputFileKept(const std::string& name, std::string& error,
                                           TemporaryFiles* temporaries) {
  const std::string path = FinalPath(name);
  struct stat st;
  const bool exists = stat(path.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) {
    error = Reason(EISDIR);
    return nullptr;
  }
  if (exists && !S_ISREG(st.st_mode)) {
    // A device, a FIFO or a terminal is not replaced: it is written to.
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
      error = Reason(errno);
      return nullptr;
    }
    return std::make_unique<FileOutput>(fd, path, std::string(), 0, temporaries);
  }
  // A file the user may not write is not replaced behind its back.
  if (exists && access(path.c_str(), W_OK) != 0) {
    error = Reason(errno);
    return nullptr;
  }
  const mode_t mode = exists ? static_cast<mode_t>(st.st_mode & 07777) : NewFileMode();
  std::string temp = FolderOf(path) + "." + BaseOf(path) + ".race-XXXXXX";
  const int fd = CreateTemporary(temporaries, temp);
  if (fd < 0) {
    error = Reason(errno);
    return nullptr;
  }
  return std::make_unique<FileOutput>(fd, path, std::move(temp), mode, temporaries);
}

bool StreamOutput::Write(std::string_view text) {
  if (!error_.empty()) return false;
  errno = 0;
  out_.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (!out_) {
    error_ = errno != 0 ? Reason(errno) : "write error";
    return false;
  }
  return true;
}

bool StreamOutput::Prepare() {
  if (!error_.empty()) return false;
  errno = 0;
  out_.flush();
  if (!out_) {
    error_ = errno != 0 ? Reason(errno) : "write error";
    return false;
  }
  return true;
}

OutputStreamBuf::OutputStreamBuf(Output& output) : output_(output) { block_.reserve(kBlock); }

OutputStreamBuf::~OutputStreamBuf() { FlushBlock(); }

bool OutputStreamBuf::FlushBlock() {
  if (block_.empty()) return true;
  const bool ok = output_.Write(block_);
  block_.clear();
  return ok;
}

OutputStreamBuf::int_type OutputStreamBuf::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  block_.push_back(traits_type::to_char_type(c));
  if (block_.size() >= kBlock && !FlushBlock()) return traits_type::eof();
  return c;
}

std::streamsize OutputStreamBuf::xsputn(const char* s, std::streamsize n) {
  const auto size = static_cast<std::size_t>(n);
  if (size >= kDirectBlock) {
    // A block of its own goes out as it is, after what was gathered before
    // it: a large report is not copied once more on its way.
    if (!FlushBlock() || !output_.Write(std::string_view(s, size))) return 0;
    return n;
  }
  // The block never grows past the room it was given: an allocation here
  // could fail, and the stream would take that for the end of the output
  // and drop the rest unseen.
  if (block_.size() + size > block_.capacity() && !FlushBlock()) return 0;
  block_.append(s, size);
  if (block_.size() >= kBlock && !FlushBlock()) return 0;
  return n;
}

int OutputStreamBuf::sync() { return FlushBlock() ? 0 : -1; }

std::optional<FileIdentity> IdentityOf(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileIdentity{static_cast<unsigned long long>(st.st_dev),
                      static_cast<unsigned long long>(st.st_ino)};
}

std::optional<FileIdentity> IdentityOfRegularDescriptor(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return FileIdentity{static_cast<unsigned long long>(st.st_dev),
                      static_cast<unsigned long long>(st.st_ino)};
}

std::optional<FileIdentity> IdentityOfDescriptor(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return std::nullopt;
  return FileIdentity{static_cast<unsigned long long>(st.st_dev),
                      static_cast<unsigned long long>(st.st_ino)};
}
