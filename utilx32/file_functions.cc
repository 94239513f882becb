#include "utilx32/file_functions.h"

#include "common/text.h"
#include "utilx32/file_dialogs.h"

namespace talvo {

Status FileSystemTreeDeleter::DeleteTree(const std::string& folder) { return talvo::DeleteTree(fs_, folder); }

bool CreateEmptyFolder(FileSystem& fs, TreeDeleter& deleter, MessageBoxPort& boxes, PathSystem& paths,
                       const std::string& folder) {
  // Emptying a whole drive, share or system folder is never what an export wants.
  RemovalCheck check = CheckRemoval(paths, folder);
  bool ok = check.allowed;
  if (ok) {
    const std::string& path = check.target;
    if (fs.IsLink(path)) {
      ok = (fs.IsDir(path) ? fs.RemoveDir(path) : fs.Remove(path)).ok();
    } else if (fs.IsDir(path)) {
      // The delete must not walk into links and empty what they lead to.
      ok = RemoveLinksInTree(fs, path).ok() && deleter.DeleteTree(path).ok() && !fs.IsDir(path);
    }
    if (ok) ok = fs.MakeDir(path).ok();
  }
  if (!ok) boxes.Show(kErrorCaption, "Cannot prepare export folder: " + folder, kMbOk | kMbIconError);
  return ok;
}

}  // namespace talvo
