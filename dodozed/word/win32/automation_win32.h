// Word itself, through OLE automation: the program identifier "Word.Application", late bound by
// member name through IDispatch.
#pragma once

#include <memory>

#include "dodozed/word/automation.h"

namespace talvo::word {

/// Word on this machine, or nullptr when "Word.Application" is not registered (Word is not
/// installed). COM is initialised on the calling thread for the connector's lifetime.
std::unique_ptr<WordConnector> NewWin32Word();

}  // namespace talvo::word
