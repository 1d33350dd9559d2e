#pragma once
// Collects the results of a run of reads or writes that all go on after one
// fails: the object is read or written whole, and the failure reported once.

class FailureFlag {
public:
    void Note(int status) { m_failed = m_failed || status != 0; }
    bool Failed() const { return m_failed; }

private:
    bool m_failed = false;
};
