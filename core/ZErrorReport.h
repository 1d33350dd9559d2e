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
#include <string>
#include <type_traits>

// Where a report is raised: the calling file and line, filled in by the
// compiler when ErrorSite::Current() is a default argument. (The compiler
// builtins rather than std::source_location: clang 14 cannot compile
// libstdc++'s std::source_location.)
struct ErrorSite {
    const char* file = "";
    unsigned line = 0;

    static constexpr ErrorSite Current(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE())
    {
        return ErrorSite{file, line};
    }
};

namespace error_report_detail {
int SetRootError(int code, const void* object, const std::string& parameters, const ErrorSite& where);
int AddCascaded(int code, const void* object, const ErrorSite& where);
void LogDismissed(int code, const void* object, const ErrorSite& where);
template <class T>
concept ReportingObject = !std::is_same_v<std::remove_cv_t<T>, char>;
}  // namespace error_report_detail

// Starts a new error tree in the calling thread with the code and its text
// (with the parameters appended in parentheses when there are any).
template <error_report_detail::ReportingObject T>
int SetRootErrorFromMap(int code, T* object, const std::string& parameters = {},
                        ErrorSite where = ErrorSite::Current())
{
    return error_report_detail::SetRootError(code, object, parameters, where);
}
inline int SetRootErrorFromMap(int code, std::nullptr_t = nullptr, const std::string& parameters = {},
                               ErrorSite where = ErrorSite::Current())
{
    return error_report_detail::SetRootError(code, nullptr, parameters, where);
}

// Adds the code and its text on top of the calling thread's error tree.
template <error_report_detail::ReportingObject T>
int AddCascadedError(int code, T* object, ErrorSite where = ErrorSite::Current())
{
    return error_report_detail::AddCascaded(code, object, where);
}
inline int AddCascadedError(int code, std::nullptr_t = nullptr,
                            ErrorSite where = ErrorSite::Current())
{
    return error_report_detail::AddCascaded(code, nullptr, where);
}

// Logs an error that was noticed and dropped (Dismissed_error); the tree stays.
inline void LogDismissedError(int code, const void* object = nullptr,
                              ErrorSite where = ErrorSite::Current())
{
    error_report_detail::LogDismissed(code, object, where);
}

// One item of the parameter string a text's placeholders name: the name with
// its sign ($ or &), "=" and the value in quotation marks. Items are joined
// by commas.
//   ErrorParameter("$index", "5") + "," + ErrorParameter("$maxIndex", "3")
inline std::string ErrorParameter(const std::string& name, const std::string& value)
{
    std::string item = name;
    item += "=\"";
    item += value;
    item += '"';
    return item;
}

// The same two without a log record, for the failures that are recorded in
// the tree alone (host look-ups, a message's refusal of an endpoint, a quiet
// wait): logs and peers compare against that.
int SetRootErrorQuietly(int code);
int AddCascadedErrorQuietly(int code);
