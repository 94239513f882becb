// A DDEML server for one service and one topic whose items hold texts (CF_TEXT): pokes,
// requests and advise loops.
#pragma once

#include <windows.h>
#include <ddeml.h>

#include <string>
#include <vector>

namespace sndserv {

class DdeServer {
 public:
  class Handler {
   public:
    virtual ~Handler() = default;
    /// A poke of `text` to `item`; false when there is no such item.
    virtual bool Poke(const std::string& item, const std::string& text) = 0;
    /// The item's text; false when there is no such item.
    virtual bool Text(const std::string& item, std::string* text) = 0;
  };

  /// Registers the service; one server per program.
  bool Start(const std::string& service, const std::string& topic, Handler* handler);
  void Stop();
  /// Tells the advise loops of the item that its text changed. Called outside the DDE
  /// callback (the owner posts itself a message after a poke).
  void Advise(const std::string& item);

 private:
  static HDDEDATA CALLBACK Callback(UINT type, UINT fmt, HCONV conv, HSZ hsz1, HSZ hsz2, HDDEDATA data,
                                    ULONG_PTR data1, ULONG_PTR data2);
  HDDEDATA Handle(UINT type, UINT fmt, HSZ hsz1, HSZ hsz2, HDDEDATA data);
  std::string Name(HSZ hsz) const;
  HDDEDATA TextData(HSZ item, const std::string& text);

  DWORD inst_ = 0;
  HSZ service_ = nullptr;
  HSZ topic_ = nullptr;
  Handler* handler_ = nullptr;
};

}  // namespace sndserv
