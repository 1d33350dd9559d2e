#pragma once
// The one path of every failure: where it starts, raise a root error; in each
// caller that gives up because of it, add a cascaded error; both return the
// code, which the function then returns (0 means success).
//
//   if (bytes.size() > kMaxBytes) return SetRootErrorFromMap(kErrTooLarge, this);
//   if (Parse(bytes) != 0) return AddCascadedError(kErrLoad, this);
//   return SetRootErrorFromMap(kErrIndex, this, "$index=\"5\",$maxIndex=\"3\"");
//
// Each takes the code's text from ZErrorMap, records it in the calling
// thread's error tree and logs a Root_error or Cascade_error record (class
// number = code / 100, point = the caller's source line, the object, extra 0).
// The object is the reporting object (this) or nullptr; a text in its place
// does not compile, as the parameters come third.

#include <cstddef>
#include <source_location>
#include <string>
#include <type_traits>

namespace error_report_detail {
int SetRootError(int code, const void* object, const std::string& parameters, const std::source_location& where);
int AddCascaded(int code, const void* object, const std::source_location& where);
void LogDismissed(int code, const void* object, const std::source_location& where);
template <class T>
concept ReportingObject = !std::is_same_v<std::remove_cv_t<T>, char>;
}  // namespace error_report_detail

// Starts a new error tree in the calling thread with the code and its text
// (with the parameters appended in parentheses when there are any).
template <error_report_detail::ReportingObject T>
[[nodiscard]] int SetRootErrorFromMap(int code, T* object, const std::string& parameters = {},
                                      std::source_location where = std::source_location::current())
{
    return error_report_detail::SetRootError(code, object, parameters, where);
}
[[nodiscard]] inline int SetRootErrorFromMap(int code, std::nullptr_t = nullptr, const std::string& parameters = {},
                                             std::source_location where = std::source_location::current())
{
    return error_report_detail::SetRootError(code, nullptr, parameters, where);
}

// Adds the code and its text on top of the calling thread's error tree.
template <error_report_detail::ReportingObject T>
[[nodiscard]] int AddCascadedError(int code, T* object, std::source_location where = std::source_location::current())
{
    return error_report_detail::AddCascaded(code, object, where);
}
[[nodiscard]] inline int AddCascadedError(int code, std::nullptr_t = nullptr,
                                          std::source_location where = std::source_location::current())
{
    return error_report_detail::AddCascaded(code, nullptr, where);
}

// Logs an error that was noticed and dropped (Dismissed_error); the tree stays.
inline void LogDismissedError(int code, const void* object = nullptr,
                              std::source_location where = std::source_location::current())
{
    error_report_detail::LogDismissed(code, object, where);
}

// The same two without a log record, for the failures that older versions
// record in the tree alone (host look-ups, a message's refusal of an endpoint,
// a quiet wait): logs and peers compare against those.
[[nodiscard]] int SetRootErrorQuietly(int code);
[[nodiscard]] int AddCascadedErrorQuietly(int code);
