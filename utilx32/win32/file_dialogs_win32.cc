// The open, save and picture dialogs on Windows (GetOpenFileName / GetSaveFileName), the
// picture dialog's preview panel, and the shell's delete for folder preparation.
#include <windows.h>
#include <cderr.h>
#include <commdlg.h>
#include <shellapi.h>

#include <memory>
#include <string>
#include <vector>

#include "common/filesystem.h"
#include "common/format.h"
#include "common/text.h"
#include "common/win32/win32_util.h"
#include "common/win32/window_layout.h"
#include "utilx32/file_dialogs.h"
#include "utilx32/file_functions.h"
#include "utilx32/gif_decoder.h"
#include "utilx32/picture_preview.h"
#include "utilx32/win32/resource.h"
#include "utilx32/win32/utilx32_win32.h"

namespace talvo {
namespace {

// The command of the shell's file view that shows large icons.
const WPARAM kLargeIconsCommand = 0x7029;
// The hook posts this private message to itself during WM_INITDIALOG, with the dialog's top window
// in wparam.
const UINT kSwitchToLargeIcons = WM_USER + 1;

std::string CommonDialogErrorText(DWORD code) {
  const char* what = nullptr;
  switch (code) {
    case CDERR_DIALOGFAILURE: what = "the dialog could not be created"; break;
    case CDERR_FINDRESFAILURE: what = "a dialog resource is missing"; break;
    case CDERR_INITIALIZATION: what = "the dialog could not be initialised"; break;
    case CDERR_LOADRESFAILURE: what = "a dialog resource could not be loaded"; break;
    case CDERR_MEMALLOCFAILURE: what = "out of memory"; break;
    case CDERR_STRUCTSIZE: what = "wrong structure size"; break;
    case FNERR_BUFFERTOOSMALL: what = "the file name is too long"; break;
    case FNERR_INVALIDFILENAME: what = "invalid file name"; break;
    case FNERR_SUBCLASSFAILURE: what = "the dialog could not be subclassed"; break;
    default: break;
  }
  // A known code gives a description plus its number; any other code gives only the number.
  return what ? Fmt("%s (common dialog error %d)", what, static_cast<int>(code))
              : Fmt("common dialog error %d", static_cast<int>(code));
}

// ---------------------------------------------------------------------------------------------
// Preview panel of the picture dialog.

class PicturePreviewPanel {
 public:
  ~PicturePreviewPanel() { Clear(); }

  void Load(const std::string& path) {
    // Clearing first means that a path which fails to load, or whose kind is not handled below,
    // leaves the panel empty instead of showing the previous picture.
    Clear();
    PictureKind kind = PictureKindOf(path);
    if (kind == PictureKind::kBmp) {
      bitmap_ = static_cast<HBITMAP>(
          LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
      BITMAP bm;
      if (bitmap_ && GetObjectA(bitmap_, sizeof bm, &bm)) {
        width_ = bm.bmWidth;
        // A negative height marks a top-down bitmap; its absolute value is the row count.
        height_ = bm.bmHeight < 0 ? -bm.bmHeight : bm.bmHeight;
      }
    } else if (kind == PictureKind::kGif || kind == PictureKind::kWmf) {
      auto fs = NewSystemFileSystem();
      std::string data;
      // Pictures for a preview stay well below this size.
      if (!fs->Read(path, &data, 64u << 20).ok()) return;
      // The whole file is read into memory, and the picture is decoded from that copy.
      if (kind == PictureKind::kGif) LoadGif(data);
      else LoadWmf(data);
    }
  }

  bool HasPicture() const { return bitmap_ || metafile_; }
  int width() const { return width_; }
  int height() const { return height_; }

  void Draw(HDC dc, const RECT& box) const {
    FillRect(dc, &box, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    int bw = box.right - box.left, bh = box.bottom - box.top;
    // A dimension that is unknown (0) is replaced by the box's own dimension; the white fill
    // covers any margin around the fitted rectangle.
    PreviewRect r = FitPicture(width_ > 0 ? width_ : bw, height_ > 0 ? height_ : bh, bw, bh);
    RECT to = {box.left + r.x, box.top + r.y, box.left + r.x + r.width, box.top + r.y + r.height};
    if (bitmap_) {
      HDC mem = CreateCompatibleDC(dc);
      HGDIOBJ old = SelectObject(mem, bitmap_);
      // After HALFTONE is set, GDI requires the brush origin to be reset, which the next line
      // does.
      SetStretchBltMode(dc, HALFTONE);
      SetBrushOrgEx(dc, 0, 0, nullptr);
      StretchBlt(dc, to.left, to.top, r.width, r.height, mem, 0, 0, width_, height_, SRCCOPY);
      // The old object is selected back before DeleteDC, so the bitmap is no longer selected into
      // any DC when Clear deletes it.
      SelectObject(mem, old);
      DeleteDC(mem);
    } else if (metafile_) {
      PlayEnhMetaFile(dc, metafile_, &to);
    }
  }

 private:
  // Frees the GDI handles the panel owns and resets the size. It also runs from the destructor,
  // and nulling the handles keeps each one from being deleted twice.
  void Clear() {
    if (bitmap_) DeleteObject(bitmap_);
    if (metafile_) DeleteEnhMetaFile(metafile_);
    bitmap_ = nullptr;
    metafile_ = nullptr;
    width_ = height_ = 0;
  }

  void LoadGif(const std::string& data) {
    GifImage img;
    if (!DecodeGif(data, &img, 8u << 20).ok()) return;
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = img.width;
    bi.bmiHeader.biHeight = -img.height;  // top-down rows
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    // If the section cannot be created, Clear empties the panel, so HasPicture then answers false.
    if (!bitmap_ || !bits) return Clear();
    // Transparent pixels show the panel's white.
    uint32_t* out = static_cast<uint32_t*>(bits);
    // Example: a pixel with top byte 0x80 and low bytes 0x123456 becomes 0x00123456, while a pixel
    // with top byte 0 becomes 0x00FFFFFF, which is white.
    for (size_t i = 0; i < img.pixels.size(); ++i)
      out[i] = (img.pixels[i] >> 24) ? (img.pixels[i] & 0x00FFFFFFu) : 0x00FFFFFFu;
    width_ = img.width;
    height_ = img.height;
  }

  void LoadWmf(const std::string& data) {
    WmfInfo info;
    if (!ReadWmfInfo(data, &info).ok()) return;
    // Only the bytes from records_offset onwards reach SetWinMetaFileBits, so any header in front
    // of the records is skipped; the result is an enhanced metafile handle.
    metafile_ = SetWinMetaFileBits(static_cast<UINT>(data.size() - info.records_offset),
                                   reinterpret_cast<const BYTE*>(data.data() + info.records_offset), nullptr, nullptr);
    if (!metafile_) return;
    width_ = info.width;
    height_ = info.height;
    if (!info.placeable) {
      // The frame in hundredths of a millimetre, as pixels at 96 per inch.
      ENHMETAHEADER h;
      if (GetEnhMetaFileHeader(metafile_, sizeof h, &h)) {
        // Example: a frame 2540 units wide gives MulDiv(2540, 96, 2540) = 96 pixels, which is one
        // inch.
        width_ = MulDiv(h.rclFrame.right - h.rclFrame.left, 96, 2540);
        height_ = MulDiv(h.rclFrame.bottom - h.rclFrame.top, 96, 2540);
      }
    }
  }

  HBITMAP bitmap_ = nullptr;
  HENHMETAFILE metafile_ = nullptr;
  int width_ = 0, height_ = 0;
};

// Lives on Run's stack for the whole modal dialog; the hook reaches it through lCustData and then
// GWLP_USERDATA.
struct PictureDialogState {
  PicturePreviewPanel preview;
};

UINT_PTR CALLBACK PictureDialogHook(HWND child, UINT msg, WPARAM wparam, LPARAM lparam) {
  // Before WM_INITDIALOG stores the pointer this reads null, which is why the later cases check
  // state.
  auto* state = reinterpret_cast<PictureDialogState*>(GetWindowLongPtrA(child, GWLP_USERDATA));
  switch (msg) {
    case WM_INITDIALOG: {
      auto* ofn = reinterpret_cast<OPENFILENAMEA*>(lparam);
      SetWindowLongPtrA(child, GWLP_USERDATA, static_cast<LONG_PTR>(ofn->lCustData));
      SetDlgItemTextA(child, IDC_PREVIEW_CAPTION, PreviewCaption(false, 0, 0).c_str());
      // The file view exists only once the dialog has shown; switch it afterwards.
      PostMessageA(child, kSwitchToLargeIcons, reinterpret_cast<WPARAM>(GetParent(child)), 0);
      return TRUE;
    }
    case kSwitchToLargeIcons: {
      // The shell's file view is a child of the dialog's top window, the parent of the hook's
      // child dialog, so the search starts from the window posted in wparam.
      HWND view = FindWindowExA(reinterpret_cast<HWND>(wparam), nullptr, "SHELLDLL_DefView", nullptr);
      if (view) SendMessageA(view, WM_COMMAND, kLargeIconsCommand, 0);
      return TRUE;
    }
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<OFNOTIFYA*>(lparam);
      if (state && hdr->hdr.code == CDN_SELCHANGE) {
        char path[MAX_PATH * 4] = "";
        // CDM_GETFILEPATH answers the size it needs, or a negative value on error; an error or a
        // path that did not fit loads the empty path instead.
        LRESULT n = SendMessageA(GetParent(child), CDM_GETFILEPATH, sizeof path, reinterpret_cast<LPARAM>(path));
        state->preview.Load(n > 0 && n < static_cast<LRESULT>(sizeof path) ? path : "");
        SetDlgItemTextA(child, IDC_PREVIEW_CAPTION,
                        PreviewCaption(state->preview.HasPicture(), state->preview.width(),
                                       state->preview.height()).c_str());
        // Repainting the owner-drawn box leads to the WM_DRAWITEM case below.
        InvalidateRect(GetDlgItem(child, IDC_PREVIEW_BOX), nullptr, TRUE);
      }
      // Answering 0 leaves the notification to the dialog's own handling.
      return 0;
    }
    case WM_DRAWITEM: {
      auto* di = reinterpret_cast<DRAWITEMSTRUCT*>(lparam);
      if (state && di->CtlID == IDC_PREVIEW_BOX) {
        state->preview.Draw(di->hDC, di->rcItem);
        return TRUE;
      }
      return 0;
    }
    default:
      return 0;
  }
}

class Win32FileDialog : public FileDialogPort {
 public:
  Status Run(const FileDialogSetup& s, bool* chosen, std::string* file_name) override {
    *chosen = false;
    std::vector<char> file(32768, '\0');
    // At most 32767 characters are copied, so the last byte always stays a terminator; the same
    // buffer receives the chosen path.
    s.file_name.copy(file.data(), file.size() - 1);
    std::string filter = CommonDialogFilter(s.filter);
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    // The caller's window argument is not used; the dialog is modal to the active window.
    ofn.hwndOwner = GetActiveWindow();
    // The converted filter is passed only for a non-empty filter; otherwise the dialog gets null.
    ofn.lpstrFilter = s.filter.empty() ? nullptr : filter.data();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = static_cast<DWORD>(file.size());
    ofn.lpstrInitialDir = s.initial_folder.empty() ? nullptr : s.initial_folder.c_str();
    ofn.lpstrTitle = s.title.empty() ? nullptr : s.title.c_str();
    ofn.lpstrDefExt = s.default_ext.empty() ? nullptr : s.default_ext.c_str();
    ofn.Flags = s.options | OFN_EXPLORER;
    // This is declared outside the if so that it outlives the modal call that uses its address.
    PictureDialogState picture;
    if (s.kind == FileDialogKind::kPicture) {
      ofn.Flags |= OFN_ENABLEHOOK | OFN_ENABLETEMPLATE;
      ofn.hInstance = Utilx32Instance();
      ofn.lpTemplateName = MAKEINTRESOURCEA(IDD_PICTURE_PREVIEW);
      ofn.lpfnHook = PictureDialogHook;
      ofn.lCustData = reinterpret_cast<LPARAM>(&picture);
    }
    // Without an active window the dialog has no owner: it opens centred on the screen.
    std::unique_ptr<CentreNextWindow> centre;
    if (!ofn.hwndOwner) centre = std::make_unique<CentreNextWindow>();
    BOOL ok = s.kind == FileDialogKind::kSave ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn);
    // Destroyed as soon as the dialog returns, which limits its lifetime to this one dialog.
    centre.reset();
    if (!ok) {
      // A false answer with extended error 0 means the user cancelled: the status is Ok and chosen
      // stays false. Any nonzero code becomes an error status.
      DWORD err = CommDlgExtendedError();
      if (err) return Status::Error(CommonDialogErrorText(err));
      return Status::Ok();
    }
    *chosen = true;
    *file_name = file.data();
    return Status::Ok();
  }
};

class ShellTreeDeleter : public TreeDeleter {
 public:
  explicit ShellTreeDeleter(HWND owner) : owner_(owner) {}
  Status DeleteTree(const std::string& folder) override {
    std::string from = folder;
    from.append(2, '\0');  // a list of one path, ended by an empty one
    SHFILEOPSTRUCTA op = {};
    op.hwnd = owner_;
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;  // no FOF_ALLOWUNDO: for good
    int rc = SHFileOperationA(&op);
    // A nonzero code and an aborted operation both count as failure; the code appears in the
    // message.
    if (rc != 0 || op.fAnyOperationsAborted) return Status::Error(Fmt("delete failed (%d)", rc));
    return Status::Ok();
  }

 private:
  HWND owner_;
};

}  // namespace

// Connects the Windows dialog and message boxes owned by the active window to the portable
// RunFileDialog, which produces the answer.
bool RunFileDialog(const FileDialogSetup& setup, std::string* answer) {
  Win32FileDialog dialog;
  Win32MessageBox boxes(GetActiveWindow());
  return talvo::RunFileDialog(dialog, boxes, setup, answer);
}

// Connects the system file system, the shell deleter and message boxes, both using the caller's
// owner window, and the system paths to the portable CreateEmptyFolder.
bool PrepareEmptyFolder(HWND owner, const std::string& folder) {
  auto fs = NewSystemFileSystem();
  ShellTreeDeleter deleter(owner);
  Win32MessageBox boxes(owner);
  return CreateEmptyFolder(*fs, deleter, boxes, SystemPaths(), folder);
}

}  // namespace talvo
