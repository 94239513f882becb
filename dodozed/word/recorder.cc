/*
 * Implements a scripted Word for tests. The connector hands out an application, and through it
 * documents and ranges, all sharing one Log through shared_ptr. Each method only appends a text
 * line for its call and returns that call's status. Because the objects share the log, the trace
 * keeps the true call order across the whole object tree. fail_at picks one call by its position
 * in the trace to fail with the RecordedFailure text. Destroying the application appends Release
 * without the failure check.
 */
#include "dodozed/word/recorder.h"

namespace talvo::word {

struct RecordingWord::Log {
  std::vector<std::string> lines;
  int fail_at = 0;

  // Traces a call; the call fails when it is the chosen one.
  Status Call(const std::string& line) {
    lines.push_back(line);
    // The count includes the line just pushed, so fail_at 2 fails the second traced call after
    // recording it. Later calls succeed again.
    if (fail_at > 0 && static_cast<int>(lines.size()) == fail_at) return Status::Error(RecordedFailure(line));
    return Status::Ok();
  }
};

std::string RecordedFailure(const std::string& call) {
  // The call name is the text up to the first space or '=': "Documents.Open C:\x.doc" gives
  // Documents.Open, and "Visible=true" gives Visible.
  std::string name = call.substr(0, call.find_first_of(" ="));
  return "Automation error: the call " + name + " failed.";
}

namespace {

using Log = RecordingWord::Log;

const char* Bool(bool on) { return on ? "true" : "false"; }

class RecordedRange : public WordRange {
 public:
  explicit RecordedRange(std::shared_ptr<Log> log) : log_(std::move(log)) {}
  Status Collapse(int direction) override { return log_->Call("Collapse " + std::to_string(direction)); }
  Status InsertBreak(int kind) override { return log_->Call("InsertBreak " + std::to_string(kind)); }
  Status InsertParagraphAfter() override { return log_->Call("InsertParagraphAfter"); }
  Status SetText(const std::string& text) override { return log_->Call("Text=" + text); }
  Status SetFontSize(int points) override { return log_->Call("Font.Size=" + std::to_string(points)); }
  Status SetFontBold(bool on) override { return log_->Call(std::string("Font.Bold=") + Bool(on)); }
  Status SetFontItalic(bool on) override { return log_->Call(std::string("Font.Italic=") + Bool(on)); }
  Status AddHyperlink(const std::string& sub_address) override { return log_->Call("Hyperlinks.Add " + sub_address); }
  Status AddBookmark(const std::string& name) override { return log_->Call("Bookmarks.Add " + name); }
  Status AddPicture(const std::string& file) override { return log_->Call("InlineShapes.AddPicture " + file); }

 private:
  std::shared_ptr<Log> log_;
};

class RecordedDocument : public WordDocument {
 public:
  explicit RecordedDocument(std::shared_ptr<Log> log) : log_(std::move(log)) {}
  Status Range(std::unique_ptr<WordRange>* range) override {
    Status st = log_->Call("Range");
    // A failed call leaves *range as it was.
    if (st.ok()) *range = std::make_unique<RecordedRange>(log_);
    return st;
  }

 private:
  std::shared_ptr<Log> log_;
};

class RecordedApplication : public WordApplication {
 public:
  explicit RecordedApplication(std::shared_ptr<Log> log) : log_(std::move(log)) {}
  // Pushed directly rather than through Call, so Release is always traced and never itself fails,
  // though it still counts toward the line total.
  ~RecordedApplication() override { log_->lines.push_back("Release"); }
  Status SetVisible(bool on) override { return log_->Call(std::string("Visible=") + Bool(on)); }
  Status SetScreenUpdating(bool on) override { return log_->Call(std::string("ScreenUpdating=") + Bool(on)); }
  Status AddDocument(std::unique_ptr<WordDocument>* doc) override {
    Status st = log_->Call("Documents.Add");
    if (st.ok()) *doc = std::make_unique<RecordedDocument>(log_);
    return st;
  }
  Status OpenDocument(const std::string& path, std::unique_ptr<WordDocument>* doc) override {
    Status st = log_->Call("Documents.Open " + path);
    if (st.ok()) *doc = std::make_unique<RecordedDocument>(log_);
    return st;
  }
  Status Quit() override { return log_->Call("Quit"); }

 private:
  std::shared_ptr<Log> log_;
};

}  // namespace

RecordingWord::RecordingWord(bool word_running, int fail_at)
    : log_(std::make_shared<Log>()), word_running_(word_running) {
  log_->fail_at = fail_at;
}

RecordingWord::~RecordingWord() = default;

Status RecordingWord::Connect(std::unique_ptr<WordApplication>* app, WordSession* session) {
  *app = std::make_unique<RecordedApplication>(log_);
  *session = word_running_ ? WordSession::kAlreadyActive : WordSession::kStarted;
  return Status::Ok();
}

const std::vector<std::string>& RecordingWord::lines() const { return log_->lines; }

std::string RecordingWord::Trace() const {
  std::string out;
  for (const std::string& line : log_->lines) out += line + "\n";
  return out;
}

}  // namespace talvo::word
