#pragma once
// What the tests read of a data-block sender: how often it prepared the
// data-block list, in a measurement's set-up or in a cycle. Header-only.

#include <cstddef>

#include "worker/DataBlockSender.h"

class DataBlockSenderTestAccess {
public:
    static size_t PreparationCount(const DataBlockSender& sender) { return sender.m_preparations; }
};
