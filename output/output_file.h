#ifndef RACE_OUTPUT_OUTPUT_FILE_H_
#define RACE_OUTPUT_OUTPUT_FILE_H_

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

class TemporaryFiles;

// One output of the program: a report, a data file, a page. Nothing of it
// reaches a file that is already there until Commit: an old file stays as it
// was after a failure, a write error or a run that ends without the output.
class Output {
 public:
  virtual ~Output() = default;
  // Appends text; false, with the reason in Error, once a write failed.
  virtual bool Write(std::string_view text) = 0;
  // Does all that can fail short of making the output final: its text
  // written out, on the disk and closed. Outputs made final together are
  // all prepared first, so that a failure of one leaves every old file as
  // it was. False, with the reason in Error, on a failure.
  virtual bool Prepare() { return true; }
  // Makes the output final, preparing it first unless it was; false, with
  // the reason in Error, when it could not be completed. An output destroyed
  // without a Commit leaves nothing.
  virtual bool Commit() = 0;
  // Why the output failed, as the system says it ("No space left on device").
  virtual const std::string& Error() const = 0;
};

// Where a named output goes; none, with the reason in `error`, when it
// cannot be written.
using OutputOpener =
    std::function<std::unique_ptr<Output>(const std::string& name, std::string& error)>;

// The file of that name, written safely. A regular file, or a name that is
// not there yet, is written to a temporary file in the same folder (that of
// a symbolic link's target) and renamed over the old one at Commit, with the
// old file's permission bits; anything else (a device such as /dev/null, a
// FIFO, a terminal) is written directly. A file that is not writable, a
// folder, or a folder where no file can be created is refused here.
// The temporary file is kept in `temporaries`, when given, so that it is
// removed when the program is stopped by a signal.
std::unique_ptr<Output> OpenOutputFileKept(const std::string& name, std::string& error,
                                           TemporaryFiles* temporaries);
// The same without that list, for tests.
std::unique_ptr<Output> OpenOutputFile(const std::string& name, std::string& error);

// An output into a stream that the caller keeps, such as standard output;
// Commit flushes it.
class StreamOutput : public Output {
 public:
  explicit StreamOutput(std::ostream& out) : out_(out) {}
  bool Write(std::string_view text) override;
  // Both flush the stream.
  bool Prepare() override;
  bool Commit() override { return Prepare(); }
  const std::string& Error() const override { return error_; }

 private:
  std::ostream& out_;
  std::string error_;
};

// An output into a stream such as standard output that may come to nothing:
// its text waits in an unnamed temporary file and goes to the stream only at
// Commit, so that a run that ends without it writes none of it. None, with
// the reason in `error`, when no temporary file can be made.
std::unique_ptr<Output> OpenDeferredOutput(std::ostream& out, std::string& error);

// An output appended to a text that the caller keeps, for tests and the
// fuzzers, which must not touch the disk. Text written before a failed or
// missing Commit stays in the text, so a caller sees everything written.
class StringOutput : public Output {
 public:
  explicit StringOutput(std::string& text) : text_(text) {}
  bool Write(std::string_view text) override {
    text_.append(text);
    return true;
  }
  bool Commit() override { return true; }
  const std::string& Error() const override { return error_; }

 private:
  std::string& text_;
  std::string error_;
};

// A stream buffer over an Output, so that the writers can write to an
// std::ostream. Text goes to the output in large blocks.
class OutputStreamBuf : public std::streambuf {
 public:
  explicit OutputStreamBuf(Output& output);
  ~OutputStreamBuf() override;
  OutputStreamBuf(const OutputStreamBuf&) = delete;
  OutputStreamBuf& operator=(const OutputStreamBuf&) = delete;

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  bool FlushBlock();

  Output& output_;
  std::string block_;
};

// The identity of a file (device and inode), following symbolic links, so
// that two names of one file are told as one; none when there is no such
// file.
struct FileIdentity {
  unsigned long long device = 0;
  unsigned long long inode = 0;
  bool operator==(const FileIdentity&) const = default;
};
std::optional<FileIdentity> IdentityOf(const std::string& path);
// The same for an open file descriptor (standard input); none unless it is
// a regular file.
std::optional<FileIdentity> IdentityOfRegularDescriptor(int fd);
// The same for any open file descriptor (standard output, which may be a
// file, a pipe or a terminal); none when it is not open.
std::optional<FileIdentity> IdentityOfDescriptor(int fd);

#endif  // RACE_OUTPUT_OUTPUT_FILE_H_
