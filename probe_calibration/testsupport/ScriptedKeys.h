#pragma once
// A keyboard for key-trigger tests: the codes a test types wait in order
// until the triggers' polls read them. Installed while it lives.
//
//   ScriptedKeys keys;
//   keys.Type({'b', 0xE0, 'H'});      // 'b', then the Up key
//   keys.Type({0x1B, kHold, 'Y'});    // Escape for one poll, 'Y' for the question after it

#include <deque>
#include <initializer_list>

#include "probe_calibration/KeySource.h"

class ScriptedKeys : public KeySource {
public:
    // Ends the keys one poll sees; the keys behind it wait for the next reader.
    static constexpr int kHold = -1;

    ScriptedKeys() { SetKeySource(this); }
    ~ScriptedKeys() override { SetKeySource(nullptr); }
    ScriptedKeys(const ScriptedKeys&) = delete;
    ScriptedKeys& operator=(const ScriptedKeys&) = delete;

    void Type(std::initializer_list<int> codes) { m_codes.insert(m_codes.end(), codes); }
    bool KeyWaiting() override
    {
        if (!m_codes.empty() && m_codes.front() == kHold) {
            m_codes.pop_front();
            return false;
        }
        return !m_codes.empty();
    }
    int ReadKey() override
    {
        const int code = m_codes.front();
        m_codes.pop_front();
        return code;
    }
    size_t Waiting() const { return m_codes.size(); }

private:
    std::deque<int> m_codes;
};
