#pragma once
// A keyboard for key-trigger tests: the codes a test types wait in order
// until the triggers' polls read them. Installed while it lives.
//
//   ScriptedKeys keys;
//   keys.Type({'b', 0xE0, 'H'});      // 'b', then the Up key

#include <deque>
#include <initializer_list>

#include "probe_calibration/KeySource.h"

class ScriptedKeys : public KeySource {
public:
    ScriptedKeys() { SetKeySource(this); }
    ~ScriptedKeys() override { SetKeySource(nullptr); }
    ScriptedKeys(const ScriptedKeys&) = delete;
    ScriptedKeys& operator=(const ScriptedKeys&) = delete;

    void Type(std::initializer_list<int> codes) { m_codes.insert(m_codes.end(), codes); }
    bool KeyWaiting() override { return !m_codes.empty(); }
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
