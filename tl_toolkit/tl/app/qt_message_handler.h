#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

namespace tl {

// The pattern every log line is formatted with.
inline constexpr const char* log_message_pattern =
    "%{time hh:mm:ss.zzz} [%{qthreadptr}] %{if-category}%{category}: %{endif}%{message}";

// Receives "<Level>: <text>\n" for every message, in addition to the stream output.
using log_hook = std::function<void(QString const&)>;
log_hook& log_message_hook();

// Installs (or with install false removes) the program's Qt message handler.
// Warning lines go to std::cout, critical and fatal to std::cerr, each prefixed
// by its level; debug and info lines go to debug_out (the in-app log, and the
// terminal only with VIREO_DEBUG=1). Verbose appends the source location to
// every line.
void install_qt_message_handler(bool install, bool verbose);

// The handler itself, exposed so it can be called directly.
void qt_message_handler(QtMsgType type, QMessageLogContext const& context, QString const& message);

// The level prefix of a message type ("Warning: " ...); empty for unknown types.
const char* log_level_prefix(QtMsgType type);

// Kept for callers that expect it; settings need no redirect.
void install_qsettings_global_redirect();

} // namespace tl
