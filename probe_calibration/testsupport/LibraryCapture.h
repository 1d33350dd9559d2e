#pragma once
// What the probe library reports while a test runs: the console reports, the
// messages shown to the user and the answers to its questions, captured
// instead of reaching the terminal. Restores the defaults when it goes.
//
//   LibraryCapture capture;
//   capture.answer = true;                  // "Overwrite ..." is answered yes
//   ... EXPECT_EQ(capture.Report(), "Error Opening x\n");

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/ZErrorHandler.h"
#include "probe_calibration/LibraryMessages.h"

class LibraryCapture {
public:
    LibraryCapture()
    {
        SetReportStream(&m_report);
        SetMessageSink([this](const std::string& title, const std::string& text) { shown.emplace_back(title, text); });
        SetQuestionSink([this](const std::string& title, const std::string& text) {
            asked.emplace_back(title, text);
            return answer;
        });
        GetThreadErrorHandler()->SetRootError(0, "");   // a tree without an error
    }
    ~LibraryCapture()
    {
        SetReportStream(nullptr);
        SetMessageSink(nullptr);
        SetQuestionSink(nullptr);
        GetErrorMessage().str("");
    }
    LibraryCapture(const LibraryCapture&) = delete;
    LibraryCapture& operator=(const LibraryCapture&) = delete;

    std::string Report() const { return m_report.str(); }
    void ClearReport() { m_report.str(""); }

    std::vector<std::pair<std::string, std::string>> shown;   // (title, text)
    std::vector<std::pair<std::string, std::string>> asked;
    bool answer = false;

private:
    std::ostringstream m_report;
};
