#pragma once
// One external route of a visualisation description, as the description
// reader parsed it (ZXMLParser.h): which channel drives which field of which
// named scene node, with the route's colours. The scene side matches
// requests to nodes by targetNode and fills in the mapping it makes; the
// reader then hands each mapping on to the component, which owns it from then
// on. A mapping left in a request when the load fails is deleted with it.

#include <memory>
#include <string>

#include "math/FltMatrix.h"
#include "viewer_control/ZValueDecodingCallbackInterface.h"

// The value types a route names.
enum SceneMappingChannelType { kChannel1D = 0, kChannel3D = 1, kChannel6D = 2, kChannelTime = 3 };

struct SceneMappingRequest {
    std::string targetNode;         // the DEF name before the "."
    std::string targetField;        // after the "."; empty when there is none
    std::string controlPathName;    // before the first "[" of "from"
    int groupNumber = 0;            // may be negative
    int channelNumber = 0;          // 0 or more
    double scale = 1.0;
    bool hideInvalids = true;       // "hide" (true) or "freeze" (false), one for the whole description
    bool toChildren = false;        // an ExternRouteToChildren element
    int channelType = kChannel1D;   // SceneMappingChannelType
    std::unique_ptr<ZValueDecodingCallbackInterface> mapping;   // made by the scene side, null until then
    FltMatrix colourMap;            // n x 3, one colour a row (red, green, blue), n >= 1
    FltMatrix invalidColourMap;     // 1 x 3
};
