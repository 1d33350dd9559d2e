#pragma once
// What the tests and the fuzz targets reach of the Quenlo client besides its
// peer: the reading of one command. Header-only.

#include <string>

#include "command/ZLegacyQuenloClient.h"

class QuenloClientTestAccess {
public:
    static ZLegacyQuenloClient::QuenloCommand ParseCommand(const std::string& command, std::string& parameter)
    {
        return ZLegacyQuenloClient::ParseCommand(command, parameter);
    }
};
