/*
 * Drives an installed Word through OLE automation, calling each member by name at run time.
 * NewWin32Word checks that the program identifier is registered and returns a ComWord, whose
 * Connect attaches to a running Word or starts one and wraps its application object.
 * ComApplication, ComDocument and ComRange each hold one reference in a Disp and turn every
 * interface call into Call or GetMember. These look the member up with GetIDsOfNames, build the
 * VARIANT arguments, Invoke it, and turn any failure into a Status that carries Word's own message
 * where it gives one.
 */
#include "dodozed/word/win32/automation_win32.h"

#include <ole2.h>
#include <oleauto.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/win32/win32_util.h"

namespace talvo::word {

namespace {

// One counted reference to a dispatch interface, released at the end.
class Disp {
 public:
  Disp() = default;
  // No AddRef here: the caller's reference becomes this object's, so passing a pointer that is
  // still held elsewhere without its own AddRef would release it one time too many.
  explicit Disp(IDispatch* p) : p_(p) {}  // takes the reference over
  ~Disp() {
    if (p_) p_->Release();
  }
  Disp(Disp&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  // The held reference is released before the other's is taken, and the self check keeps `d =
  // std::move(d)` from releasing the only reference.
  Disp& operator=(Disp&& o) noexcept {
    if (this != &o) {
      if (p_) p_->Release();
      p_ = o.p_;
      o.p_ = nullptr;
    }
    return *this;
  }
  Disp(const Disp&) = delete;
  Disp& operator=(const Disp&) = delete;
  IDispatch* get() const { return p_; }

 private:
  IDispatch* p_ = nullptr;
};

// A VARIANT cleared at the end.
struct Var {
  Var() { VariantInit(&v); }
  // VariantClear frees whatever the variant owns, a BSTR or an interface reference, so a result
  // stored here needs no further cleanup.
  ~Var() { VariantClear(&v); }
  Var(const Var&) = delete;
  Var& operator=(const Var&) = delete;
  VARIANT v;
};

// Converts through the ANSI code page, the same one Narrow uses, so paths and text round-trip on
// one machine. If the first call fails it returns 0, and the result is empty.
std::wstring Wide(const std::string& s) {
  if (s.empty()) return std::wstring();
  int n = MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), &w[0], n);
  return w;
}

std::string Narrow(const wchar_t* w) {
  if (!w || !*w) return std::string();
  // With length -1 the count includes the terminator, so "ab" gives n = 3. It is cut back to 2
  // after conversion, and n <= 1 means empty or failed.
  int n = WideCharToMultiByte(CP_ACP, 0, w, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return std::string();
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, w, -1, &s[0], n, nullptr, nullptr);
  s.resize(static_cast<size_t>(n - 1));
  return s;
}

std::string HresultText(HRESULT hr) {
  char code[16];
  // Always "0x" plus eight hex digits, ten characters, which fits the 16-byte buffer with its
  // terminator.
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(hr));
  return SystemErrorText(static_cast<DWORD>(hr)) + " (" + code + ")";
}

// An argument as the export passes it.
struct Arg {
  // Only the field named by `kind` is read when the argument is built. `obj` is not reference
  // counted and must stay alive through the call.
  enum Kind { kMissing, kBool, kInt, kText, kObject, kIntByRef } kind = kMissing;
  bool b = false;
  int i = 0;
  std::string text;
  IDispatch* obj = nullptr;

  static Arg Missing() { return Arg(); }
  static Arg Bool(bool v) {
    Arg a;
    a.kind = kBool;
    a.b = v;
    return a;
  }
  static Arg Int(int v) {
    Arg a;
    a.kind = kInt;
    a.i = v;
    return a;
  }
  // A variant holding the number, passed by reference.
  static Arg IntByRef(int v) {
    Arg a;
    a.kind = kIntByRef;
    a.i = v;
    return a;
  }
  static Arg Text(std::string v) {
    Arg a;
    a.kind = kText;
    a.text = std::move(v);
    return a;
  }
  static Arg Object(IDispatch* v) {
    Arg a;
    a.kind = kObject;
    a.obj = v;
    return a;
  }
};

Status CallError(const std::string& what, HRESULT hr, EXCEPINFO* ei) {
  // Only DISP_E_EXCEPTION fills EXCEPINFO. Its BSTRs then belong to the caller and are freed here,
  // and a deferred fill-in must run before they are read.
  if (hr == DISP_E_EXCEPTION && ei) {
    if (ei->pfnDeferredFillIn) ei->pfnDeferredFillIn(ei);
    std::string desc = Narrow(ei->bstrDescription);
    // A specific code from the exception is preferred to the generic DISP_E_EXCEPTION, and it is
    // shown only when Word gave no description.
    HRESULT code = ei->scode ? ei->scode : hr;
    SysFreeString(ei->bstrSource);
    SysFreeString(ei->bstrDescription);
    SysFreeString(ei->bstrHelpFile);
    if (desc.empty()) desc = HresultText(code);
    return Status::Error("Word reports an error in " + what + ": " + desc);
  }
  return Status::Error("The call " + what + " to Word failed: " + HresultText(hr));
}

// Calls a member by name. Arguments in their order; `result` may be nullptr.
Status Call(IDispatch* obj, const std::string& what, const wchar_t* member, WORD flags, const std::vector<Arg>& args,
            VARIANT* result) {
  DISPID id = 0;
  LPOLESTR name = const_cast<LPOLESTR>(member);
  // The dispatch id is looked up on every call rather than cached, so each wrapper needs only its
  // IDispatch pointer.
  HRESULT hr = obj->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id);
  if (FAILED(hr)) return CallError(what, hr, nullptr);

  // Dispatch arguments go in reverse order.
  std::vector<VARIANT> v(args.size());
  // Sized once before the loop, so the pointers that by-reference arguments keep into `inner`
  // never move.
  std::vector<VARIANT> inner(args.size());
  for (size_t k = 0; k < args.size(); ++k) {
    const Arg& a = args[k];
    // The first argument goes into the last slot. With three arguments, args[0] lands in v[2].
    VARIANT& x = v[args.size() - 1 - k];
    VariantInit(&x);
    VariantInit(&inner[k]);
    switch (a.kind) {
      case Arg::kMissing:
        x.vt = VT_ERROR;
        x.scode = DISP_E_PARAMNOTFOUND;
        break;
      case Arg::kBool:
        x.vt = VT_BOOL;
        x.boolVal = a.b ? VARIANT_TRUE : VARIANT_FALSE;
        break;
      case Arg::kInt:
        x.vt = VT_I4;
        x.lVal = a.i;
        break;
      case Arg::kIntByRef:
        inner[k].vt = VT_I4;
        inner[k].lVal = a.i;
        x.vt = VT_BYREF | VT_VARIANT;
        x.pvarVal = &inner[k];
        break;
      case Arg::kText: {
        std::wstring w = Wide(a.text);
        x.vt = VT_BSTR;
        x.bstrVal = SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
        // The earlier slots may already hold BSTRs, so all of v is cleared before returning. Slots
        // not yet filled were initialised empty or hold nothing to free.
        if (!x.bstrVal) {
          for (VARIANT& y : v) VariantClear(&y);
          return Status::Error("Out of memory calling " + what + ".");
        }
        break;
      }
      case Arg::kObject:
        x.vt = VT_DISPATCH;
        x.pdispVal = a.obj;  // borrowed: not released below
        break;
    }
  }
  // Zero-argument calls pass a null array, as DISPPARAMS allows when the count is 0.
  DISPPARAMS dp = {v.empty() ? nullptr : v.data(), nullptr, static_cast<UINT>(v.size()), 0};
  DISPID put = DISPID_PROPERTYPUT;
  // A property put must name its single value DISPID_PROPERTYPUT, or the server treats the call as
  // a method call.
  if (flags & DISPATCH_PROPERTYPUT) {
    dp.rgdispidNamedArgs = &put;
    dp.cNamedArgs = 1;
  }
  EXCEPINFO ei = {};
  UINT arg_err = 0;
  Var ignored;
  // A put is given no result variant. Every other call gets one, `ignored` when the caller wants
  // none, so any object Word answers is released when `ignored` is destroyed.
  hr = obj->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &dp,
                   (flags & DISPATCH_PROPERTYPUT) ? nullptr : (result ? result : &ignored.v), &ei, &arg_err);
  // Dispatch slots only borrow the Arg's pointer, so they are emptied instead of cleared, and
  // VariantClear never releases what was not added.
  for (VARIANT& y : v) {
    if (y.vt == VT_DISPATCH)
      y.vt = VT_EMPTY;
    else
      VariantClear(&y);
  }
  for (VARIANT& y : inner) VariantClear(&y);
  if (FAILED(hr)) return CallError(what, hr, &ei);
  return Status::Ok();
}

// Calls a member that answers an object.
Status GetMember(IDispatch* obj, const std::string& what, const wchar_t* member, WORD flags,
                 const std::vector<Arg>& args, Disp* out) {
  Var r;
  Status st = Call(obj, what, member, flags, args, &r.v);
  if (!st.ok()) return st;
  IDispatch* d = nullptr;
  // `r` releases its own reference when it goes, so the object kept here needs its own AddRef.
  // QueryInterface in the other branch adds one itself.
  if (r.v.vt == VT_DISPATCH && r.v.pdispVal) {
    d = r.v.pdispVal;
    d->AddRef();
  } else if (r.v.vt == VT_UNKNOWN && r.v.punkVal) {
    if (FAILED(r.v.punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&d)))) d = nullptr;
  }
  if (!d) return Status::Error("Word answered " + what + " without an object.");
  *out = Disp(d);
  return Status::Ok();
}

constexpr WORD kMethod = DISPATCH_METHOD;
// Both flags let members such as Range and Add be reached whether Word exposes them as methods or
// as property gets.
constexpr WORD kMethodGet = DISPATCH_METHOD | DISPATCH_PROPERTYGET;
constexpr WORD kGet = DISPATCH_PROPERTYGET;
constexpr WORD kPut = DISPATCH_PROPERTYPUT;

class ComRange : public WordRange {
 public:
  explicit ComRange(Disp range) : range_(std::move(range)) {}

  Status Collapse(int direction) override {
    // The direction travels as a by-reference variant that points to a VT_I4 holding the number.
    return Call(range_.get(), "Range.Collapse", L"Collapse", kMethod, {Arg::IntByRef(direction)}, nullptr);
  }
  Status InsertBreak(int kind) override {
    return Call(range_.get(), "Range.InsertBreak", L"InsertBreak", kMethod, {Arg::IntByRef(kind)}, nullptr);
  }
  Status InsertParagraphAfter() override {
    return Call(range_.get(), "Range.InsertParagraphAfter", L"InsertParagraphAfter", kMethod, {}, nullptr);
  }
  Status SetText(const std::string& text) override {
    return Call(range_.get(), "Range.Text", L"Text", kPut, {Arg::Text(text)}, nullptr);
  }
  Status SetFontSize(int points) override { return SetFont("Font.Size", L"Size", Arg::Int(points)); }
  Status SetFontBold(bool on) override { return SetFont("Font.Bold", L"Bold", Arg::Bool(on)); }
  Status SetFontItalic(bool on) override { return SetFont("Font.Italic", L"Italic", Arg::Bool(on)); }

  // The range's own Hyperlinks collection is fetched on each call. The range is passed as the
  // anchor, and only the sub-address, the bookmark name, is given, so the link points inside the
  // document.
  Status AddHyperlink(const std::string& sub_address) override {
    Disp links;
    Status st = GetMember(range_.get(), "Range.Hyperlinks", L"Hyperlinks", kGet, {}, &links);
    if (!st.ok()) return st;
    // Anchor, Address, SubAddress, ScreenTip, TextToDisplay, Target.
    return Call(links.get(), "Hyperlinks.Add", L"Add", kMethodGet,
                {Arg::Object(range_.get()), Arg::Missing(), Arg::Text(sub_address), Arg::Missing(), Arg::Missing(),
                 Arg::Missing()},
                nullptr);
  }
  Status AddBookmark(const std::string& name) override {
    Disp marks;
    Status st = GetMember(range_.get(), "Range.Bookmarks", L"Bookmarks", kGet, {}, &marks);
    if (!st.ok()) return st;
    return Call(marks.get(), "Bookmarks.Add", L"Add", kMethodGet, {Arg::Text(name)}, nullptr);
  }
  Status AddPicture(const std::string& file) override {
    Disp shapes;
    Status st = GetMember(range_.get(), "Range.InlineShapes", L"InlineShapes", kGet, {}, &shapes);
    if (!st.ok()) return st;
    // FileName, LinkToFile, SaveWithDocument, Range.
    return Call(shapes.get(), "InlineShapes.AddPicture", L"AddPicture", kMethodGet,
                {Arg::Text(file), Arg::Missing(), Arg::Missing(), Arg::Missing()}, nullptr);
  }

 private:
  // The Font object is fetched anew for each setting and released on return, so three settings
  // cost three Font lookups.
  Status SetFont(const std::string& what, const wchar_t* member, Arg value) {
    Disp font;
    Status st = GetMember(range_.get(), "Range.Font", L"Font", kGet, {}, &font);
    if (!st.ok()) return st;
    return Call(font.get(), what, member, kPut, {std::move(value)}, nullptr);
  }

  Disp range_;
};

class ComDocument : public WordDocument {
 public:
  explicit ComDocument(Disp doc) : doc_(std::move(doc)) {}
  // Document.Range is called with no arguments. On failure `*range` is left as it was.
  Status Range(std::unique_ptr<WordRange>* range) override {
    Disp r;
    Status st = GetMember(doc_.get(), "Document.Range", L"Range", kMethodGet, {}, &r);
    if (st.ok()) *range = std::make_unique<ComRange>(std::move(r));
    return st;
  }

 private:
  Disp doc_;
};

class ComApplication : public WordApplication {
 public:
  explicit ComApplication(Disp app) : app_(std::move(app)) {}
  Status SetVisible(bool on) override {
    return Call(app_.get(), "Application.Visible", L"Visible", kPut, {Arg::Bool(on)}, nullptr);
  }
  Status SetScreenUpdating(bool on) override {
    return Call(app_.get(), "Application.ScreenUpdating", L"ScreenUpdating", kPut, {Arg::Bool(on)}, nullptr);
  }
  Status AddDocument(std::unique_ptr<WordDocument>* doc) override { return Document("Documents.Add", L"Add", {}, doc); }
  Status OpenDocument(const std::string& path, std::unique_ptr<WordDocument>* doc) override {
    return Document("Documents.Open", L"Open", {Arg::Text(path)}, doc);
  }
  Status Quit() override { return Call(app_.get(), "Application.Quit", L"Quit", kMethod, {}, nullptr); }

 private:
  // Documents is looked up first. Add or Open is called on it with `args`, and `*doc` is set only
  // when both steps succeed.
  Status Document(const std::string& what, const wchar_t* member, const std::vector<Arg>& args,
                  std::unique_ptr<WordDocument>* doc) {
    Disp docs, d;
    Status st = GetMember(app_.get(), "Application.Documents", L"Documents", kGet, {}, &docs);
    if (st.ok()) st = GetMember(docs.get(), what, member, kMethodGet, args, &d);
    if (st.ok()) *doc = std::make_unique<ComDocument>(std::move(d));
    return st;
  }

  Disp app_;
};

class ComWord : public WordConnector {
 public:
  ComWord() {
    // The result is kept because only a successful initialisation, S_OK or S_FALSE, must be
    // matched by CoUninitialize. A thread already in another apartment mode fails here and is not
    // uninitialised.
    init_ = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // The class id found here is reused by every Connect.
    registered_ = SUCCEEDED(CLSIDFromProgID(L"Word.Application", &clsid_));
  }
  ~ComWord() override {
    if (SUCCEEDED(init_)) CoUninitialize();
  }
  bool registered() const { return registered_; }

  Status Connect(std::unique_ptr<WordApplication>* app, WordSession* session) override {
    IUnknown* running = nullptr;
    IDispatch* d = nullptr;
    // MK_E_UNAVAILABLE means no Word is registered as running, so one is started. Any other
    // failure is reported instead of starting a second Word.
    HRESULT hr = GetActiveObject(clsid_, nullptr, &running);
    if (hr == MK_E_UNAVAILABLE) {
      hr = CoCreateInstance(clsid_, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IDispatch,
                            reinterpret_cast<void**>(&d));
      if (FAILED(hr) || !d) return Status::Error("Word could not be started: " + HresultText(hr));
      *session = WordSession::kStarted;
    } else if (SUCCEEDED(hr) && running) {
      // GetActiveObject answers IUnknown. The dispatch interface is asked for, and the IUnknown
      // reference is dropped whether or not that succeeds.
      hr = running->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&d));
      running->Release();
      if (FAILED(hr) || !d) return Status::Error("The running Word cannot be driven: " + HresultText(hr));
      *session = WordSession::kAlreadyActive;
    } else {
      return Status::Error("Word could not be reached: " + HresultText(hr));
    }
    *app = std::make_unique<ComApplication>(Disp(d));
    return Status::Ok();
  }

 private:
  HRESULT init_ = E_FAIL;
  CLSID clsid_ = {};
  bool registered_ = false;
};

}  // namespace

std::unique_ptr<WordConnector> NewWin32Word() {
  auto word = std::make_unique<ComWord>();
  // When the identifier is not registered the connector is destroyed at once, which also
  // uninitialises COM again.
  if (!word->registered()) return nullptr;
  return word;
}

}  // namespace talvo::word
