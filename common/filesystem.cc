/*
 * Holds file-system helpers built only on the virtual calls of FileSystem, plus two
 * implementations. MakeDirs, Create, ReadLarge and RemoveRemains work on any FileSystem.
 * FailingFileSystem passes every call to base_, but one chosen change, or every change from it on,
 * writes only half its data and reports a full disk. MemoryFileSystem keeps files in files_ and
 * folders in dirs_, keyed by Key's path, while names_ holds the spelling each entry is listed
 * under.
 */
#include "common/filesystem.h"

#include <cstring>

#include "common/text.h"

namespace talvo {

// Parents are made first, top down; a drive such as "C:" counts as existing and is never made.
Status FileSystem::MakeDirs(const std::string& path) {
  std::string p = ExcludeTrailingBackslash(path);
  if (p.empty() || IsDir(p)) return Status::Ok();
  std::string parent = ExcludeTrailingBackslash(ExtractFilePath(p));
  if (!parent.empty() && parent != p && !(parent.size() == 2 && parent[1] == ':')) {
    Status s = MakeDirs(parent);
    if (!s.ok()) return s;
  }
  // Checked again in case making the parents has made p by then, because MakeDir reports a folder
  // that already exists as an error.
  if (IsDir(p)) return Status::Ok();
  return MakeDir(p);
}

namespace {

// Gathers every Write in memory and hands the whole text to the file system's Write only on Close,
// so the file gets its contents in one change.
class CollectingWriter : public FileWriter {
 public:
  CollectingWriter(FileSystem& fs, std::string path) : fs_(fs), path_(std::move(path)) {}
  Status Write(std::string_view data) override {
    data_.append(data);
    return Status::Ok();
  }
  Status Close() override { return fs_.Write(path_, data_); }

 private:
  FileSystem& fs_;
  std::string path_;
  std::string data_;
};

}  // namespace

Status FileSystem::Create(const std::string& path, std::unique_ptr<FileWriter>* writer) {
  // The empty write makes the file at once, so a path that cannot be written fails here rather
  // than at Close.
  Status st = Write(path, std::string_view());
  if (st.ok()) *writer = std::make_unique<CollectingWriter>(*this, path);
  return st;
}

Status FileSystem::ReadLarge(const std::string& path, LargeBuffer* data, size_t max_bytes) {
  std::string text;
  Status st = Read(path, &text, max_bytes);
  // Cleared before the status is checked, so a failed read leaves data empty.
  data->Clear();
  if (!st.ok()) return st;
  data->Reserve(text.size());
  // Room is reserved before the copy and the size is set after it; an empty text copies nothing.
  if (!text.empty()) std::memcpy(data->data(), text.data(), text.size());
  data->SetSize(text.size());
  return st;
}

Status FileSystem::Rename(const std::string& from, const std::string& to) {
  return Status::Error("Cannot rename \"" + from + "\" to \"" + to + "\". Not supported here.");
}

// Removes a file that holds only the start of `meant`, which a broken write leaves behind. With
// meant "abcdef", a file holding "abc" is removed, while files holding "abcdef" or "abx" are kept;
// an empty `meant` never removes anything.
void RemoveRemains(FileSystem& fs, const std::string& path, std::string_view meant) {
  if (!fs.IsFile(path)) return;
  std::string held;
  if (!fs.Read(path, &held, meant.size()).ok()) return;
  // Read no further than `meant`: a file shorter than that holds only what was read.
  if (held.size() < meant.size() && meant.compare(0, held.size(), held) == 0) (void)fs.Remove(path);
}

// --- FailingFileSystem ---

bool FailingFileSystem::NextFails() {
  // Counts every change; fail_from_ 0 never fails. With fail_from_ 3, changes 1 and 2 pass and
  // change 3 fails; changes 4 and later fail only when sticky_ is set.
  ++changes_;
  bool fails = fail_from_ > 0 && (changes_ == fail_from_ || (sticky_ && changes_ > fail_from_));
  if (fails) ++failures_;
  return fails;
}

Status FailingFileSystem::DiskFull(const std::string& path) {
  return Status::Error("Cannot write file \"" + path + "\". There is not enough space on the disk.");
}

// Reads are not changes, so they are neither counted nor failed.
Status FailingFileSystem::Read(const std::string& path, std::string* data, size_t max_bytes) {
  return base_.Read(path, data, max_bytes);
}

Status FailingFileSystem::Write(const std::string& path, std::string_view data) {
  // A failing write still stores the first half of data (3 of 7 bytes) before reporting a full
  // disk.
  if (!NextFails()) return base_.Write(path, data);
  (void)base_.Write(path, data.substr(0, data.size() / 2));
  return DiskFull(path);
}

Status FailingFileSystem::Append(const std::string& path, std::string_view data) {
  if (!NextFails()) return base_.Append(path, data);
  (void)base_.Append(path, data.substr(0, data.size() / 2));
  return DiskFull(path);
}

Status FailingFileSystem::MakeDir(const std::string& path) {
  if (!NextFails()) return base_.MakeDir(path);
  return Status::Error("Cannot create folder \"" + path + "\". There is not enough space on the disk.");
}

Status FailingFileSystem::Copy(const std::string& from, const std::string& to, bool overwrite) {
  // A failing copy writes half of the source to `to`, like a failing Write.
  if (!NextFails()) return base_.Copy(from, to, overwrite);
  std::string data;
  if (base_.Read(from, &data).ok()) (void)base_.Write(to, std::string_view(data).substr(0, data.size() / 2));
  return DiskFull(to);
}

// --- MemoryFileSystem ---

std::string MemoryFileSystem::Key(const std::string& path) {
  // Keys ignore case and the kind of separator: "c:/a/b/" and "C:\A\B" share the key "C:\A\B". At
  // least one character is kept, so "\" stays "\".
  std::string k = UpperCase(path);
  for (char& c : k) {
    if (c == '/') c = '\\';
  }
  while (k.size() > 1 && k.back() == '\\') k.pop_back();
  return k;
}

// The last part of a path as its entry is listed, after either separator and past any number of
// separators at the end: a folder made as C:\A\\ is listed as "A", and C:\A\b: as "b:", never
// with an empty name, which would name its parent again.
static std::string EntryName(const std::string& path) {
  std::string p = path;
  for (char& c : p) {
    if (c == '/') c = '\\';
  }
  while (p.size() > 1 && p.back() == '\\') p.pop_back();
  // The same last part that the key's parent leaves (a colon inside it is part of the name).
  size_t sep = p.rfind('\\');
  return sep == std::string::npos ? ExtractFileName(p) : p.substr(sep + 1);
}

std::string MemoryFileSystem::Parent(const std::string& key) {
  // "C:\A\B" has the parent "C:\A"; a key without a backslash has the parent "".
  size_t sep = key.rfind('\\');
  return sep == std::string::npos ? std::string() : key.substr(0, sep);
}

bool MemoryFileSystem::ParentExists(const std::string& key) const {
  std::string parent = Parent(key);
  // A top-level name, a made folder or a drive such as "C:" counts as an existing parent.
  return parent.empty() || dirs_.count(parent) != 0 || (parent.size() == 2 && parent[1] == ':');
}

bool MemoryFileSystem::IsReadOnly(const std::string& key) const {
  for (const auto& p : read_only) {
    std::string k = Key(p);
    // Also true below a read-only path; the backslash test keeps "C:\AB" from counting as lying
    // under "C:\A".
    if (key == k || (key.size() > k.size() && key.compare(0, k.size(), k) == 0 && key[k.size()] == '\\'))
      return true;
  }
  return false;
}

Status MemoryFileSystem::Read(const std::string& path, std::string* data, size_t max_bytes) {
  auto it = files_.find(Key(path));
  if (it == files_.end()) return Status::Error("Cannot open file \"" + path + "\". The system cannot find the file specified.");
  *data = it->second.substr(0, max_bytes);
  return Status::Ok();
}

Status MemoryFileSystem::Write(const std::string& path, std::string_view data) {
  std::string k = Key(path);
  if (!ParentExists(k) || dirs_.count(k) || IsReadOnly(k))
    return Status::Error("Cannot create file \"" + path + "\". Access is denied.");
  // Replaces any earlier contents, and the name is taken from this latest spelling of the path.
  files_[k] = std::string(data);
  names_[k] = EntryName(path);
  return Status::Ok();
}

Status MemoryFileSystem::Append(const std::string& path, std::string_view data) {
  std::string k = Key(path);
  if (!ParentExists(k) || dirs_.count(k) || IsReadOnly(k))
    return Status::Error("Cannot open file \"" + path + "\". Access is denied.");
  // Makes the file when it is absent, but keeps the name it was first listed under.
  files_[k].append(data);
  if (!names_.count(k)) names_[k] = EntryName(path);
  return Status::Ok();
}

bool MemoryFileSystem::IsFile(const std::string& path) { return files_.count(Key(path)) != 0; }
bool MemoryFileSystem::IsDir(const std::string& path) {
  std::string k = Key(path);
  return dirs_.count(k) != 0 || (k.size() == 2 && k[1] == ':');
}

Status MemoryFileSystem::MakeDir(const std::string& path) {
  std::string k = Key(path);
  if (dirs_.count(k) || files_.count(k)) return Status::Error("Cannot create a file when that file already exists.");
  if (!ParentExists(k) || IsReadOnly(k)) return Status::Error("The system cannot find the path specified.");
  dirs_[k] = true;
  names_[k] = EntryName(path);
  return Status::Ok();
}

Status MemoryFileSystem::List(const std::string& path, std::vector<DirEntry>* entries) {
  std::string k = Key(path);
  entries->clear();
  if (!IsDir(path)) return Status::Error("The system cannot find the path specified.");
  // Folders are listed before files, each group in map order; a folder's size is 0.
  for (const auto& [dk, unused] : dirs_) {
    (void)unused;
    if (Parent(dk) == k) entries->push_back({names_[dk], true, 0});
  }
  for (const auto& [fk, data] : files_) {
    if (Parent(fk) == k) entries->push_back({names_[fk], false, data.size()});
  }
  return Status::Ok();
}

Status MemoryFileSystem::Remove(const std::string& path) {
  std::string k = Key(path);
  // The read-only test comes first, so a read-only path is denied even when no file is there.
  if (IsReadOnly(k)) return Status::Error("Access is denied.");
  if (files_.erase(k) == 0) return Status::Error("The system cannot find the file specified.");
  names_.erase(k);
  return Status::Ok();
}

Status MemoryFileSystem::RemoveDir(const std::string& path) {
  std::string k = Key(path);
  if (!dirs_.count(k)) return Status::Error("The system cannot find the file specified.");
  std::vector<DirEntry> entries;
  // Any child, whether file or folder, keeps the folder from being removed.
  List(path, &entries);
  if (!entries.empty()) return Status::Error("The directory is not empty.");
  dirs_.erase(k);
  names_.erase(k);
  return Status::Ok();
}

Status MemoryFileSystem::Copy(const std::string& from, const std::string& to, bool overwrite) {
  auto it = files_.find(Key(from));
  if (it == files_.end()) return Status::Error("The system cannot find the file specified.");
  // The destination still goes through Write's checks, so a read-only destination or one whose
  // parent is missing fails there.
  if (!overwrite && IsFile(to)) return Status::Error("The file exists.");
  std::string data = it->second;
  return Write(to, data);
}

Status MemoryFileSystem::Rename(const std::string& from, const std::string& to) {
  std::string kf = Key(from), kt = Key(to);
  auto it = files_.find(kf);
  if (it == files_.end()) return Status::Error("The system cannot find the file specified.");
  if (dirs_.count(kt) || IsReadOnly(kf) || IsReadOnly(kt) || !ParentExists(kt)) return Status::Error("Access is denied.");
  // Returns before the move because, with equal keys, the erase below would drop the file just
  // moved; a rename that changes only case therefore keeps the old listed name.
  if (kf == kt) return Status::Ok();
  // An existing file at `to` is replaced.
  files_[kt] = std::move(it->second);
  names_[kt] = EntryName(to);
  files_.erase(kf);
  names_.erase(kf);
  return Status::Ok();
}

}  // namespace talvo
