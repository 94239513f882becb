/*
 * Runs a DDEML server for one service and one topic, passing client transactions to a Handler that
 * accepts and supplies item texts. Start registers the service and Stop releases the string
 * handles and the instance. DDEML reaches the static Callback, which forwards through a file-scope
 * pointer to Handle, so the latest started server gets every callback. Handle answers connects,
 * CF_TEXT pokes, requests and advise loops.
 */
#include "sndserv/win32/dde_server.h"

namespace sndserv {

namespace {
DdeServer* g_server = nullptr;  // DDEML's callback carries no pointer of ours
// A poked text longer than this is cut (paths and numbers are far shorter).
constexpr DWORD kMaxPokeBytes = 64 * 1024;
}  // namespace

bool DdeServer::Start(const std::string& service, const std::string& topic, Handler* handler) {
  handler_ = handler;
  g_server = this;
  // DDEML fails executes and self-connections itself and sends no registration notices to the
  // callback.
  const DWORD flags = APPCLASS_STANDARD | CBF_FAIL_EXECUTES | CBF_FAIL_SELFCONNECTIONS | CBF_SKIP_REGISTRATIONS |
                      CBF_SKIP_UNREGISTRATIONS;
  if (DdeInitializeA(&inst_, &DdeServer::Callback, flags, 0) != DMLERR_NO_ERROR) {
    inst_ = 0;
    return false;
  }
  service_ = DdeCreateStringHandleA(inst_, service.c_str(), CP_WINANSI);
  topic_ = DdeCreateStringHandleA(inst_, topic.c_str(), CP_WINANSI);
  // A failed string handle or name registration returns false, but inst_ stays set so Stop still
  // cleans up.
  return service_ && topic_ && DdeNameService(inst_, service_, nullptr, DNS_REGISTER) != nullptr;
}

void DdeServer::Stop() {
  if (!inst_) return;
  DdeNameService(inst_, service_, nullptr, DNS_UNREGISTER);
  if (service_) DdeFreeStringHandle(inst_, service_);
  if (topic_) DdeFreeStringHandle(inst_, topic_);
  DdeUninitialize(inst_);
  inst_ = 0;
  g_server = nullptr;
}

void DdeServer::Advise(const std::string& item) {
  if (!inst_) return;
  HSZ h = DdeCreateStringHandleA(inst_, item.c_str(), CP_WINANSI);
  if (!h) return;
  // DDEML then sends XTYP_ADVREQ for each advise loop on the item, and Handle answers it with the
  // current text.
  DdePostAdvise(inst_, topic_, h);
  DdeFreeStringHandle(inst_, h);
}

HDDEDATA CALLBACK DdeServer::Callback(UINT type, UINT fmt, HCONV, HSZ hsz1, HSZ hsz2, HDDEDATA data, ULONG_PTR,
                                      ULONG_PTR) {
  return g_server ? g_server->Handle(type, fmt, hsz1, hsz2, data) : nullptr;
}

std::string DdeServer::Name(HSZ hsz) const {
  char buf[256];
  DWORD n = DdeQueryStringA(inst_, hsz, buf, sizeof buf, CP_WINANSI);
  // The length is clamped to 255 so a long name is cut to what the buffer holds.
  return std::string(buf, n < sizeof buf ? n : sizeof buf - 1);
}

HDDEDATA DdeServer::TextData(HSZ item, const std::string& text) {
  return DdeCreateDataHandle(inst_, reinterpret_cast<LPBYTE>(const_cast<char*>(text.c_str())),
                             static_cast<DWORD>(text.size() + 1), 0, item, CF_TEXT, 0);
}

HDDEDATA DdeServer::Handle(UINT type, UINT fmt, HSZ hsz1, HSZ hsz2, HDDEDATA data) {
  const bool our_topic = hsz1 && DdeCmpStringHandles(hsz1, topic_) == 0;
  switch (type) {
    case XTYP_CONNECT:
      // Returns 1 (accept) only when both topic and service match.
      return reinterpret_cast<HDDEDATA>(static_cast<ULONG_PTR>(our_topic && DdeCmpStringHandles(hsz2, service_) == 0));
    case XTYP_WILDCONNECT: {
      // A null name stands for any name, so only a named mismatch is refused.
      if ((hsz1 && !our_topic) || (hsz2 && DdeCmpStringHandles(hsz2, service_) != 0)) return nullptr;
      // The null pair ends the list.
      HSZPAIR pairs[2] = {{service_, topic_}, {nullptr, nullptr}};
      return DdeCreateDataHandle(inst_, reinterpret_cast<LPBYTE>(pairs), sizeof pairs, 0, nullptr, 0, 0);
    }
    case XTYP_POKE: {
      if (!our_topic || fmt != CF_TEXT) return reinterpret_cast<HDDEDATA>(DDE_FNOTPROCESSED);
      DWORD size = DdeGetData(data, nullptr, 0, 0);
      // A 100 KB poke is read as its first 64 KB.
      if (size > kMaxPokeBytes) size = kMaxPokeBytes;
      std::string text(size, '\0');
      if (size) size = DdeGetData(data, reinterpret_cast<LPBYTE>(&text[0]), size, 0);
      text.resize(size);
      // Cutting at the first NUL drops the sender's terminator.
      const size_t nul = text.find('\0');
      if (nul != std::string::npos) text.resize(nul);
      const std::string item = Name(hsz2);
      if (!handler_->Poke(item, text)) return reinterpret_cast<HDDEDATA>(DDE_FNOTPROCESSED);
      return reinterpret_cast<HDDEDATA>(DDE_FACK);
    }
    case XTYP_ADVSTART: {
      std::string text;
      return reinterpret_cast<HDDEDATA>(
          static_cast<ULONG_PTR>(our_topic && fmt == CF_TEXT && handler_->Text(Name(hsz2), &text)));
    }
    case XTYP_REQUEST:
    case XTYP_ADVREQ: {
      std::string text;
      if (!our_topic || fmt != CF_TEXT || !handler_->Text(Name(hsz2), &text)) return nullptr;
      return TextData(hsz2, text);
    }
    default:
      return nullptr;
  }
}

}  // namespace sndserv
