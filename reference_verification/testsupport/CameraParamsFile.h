#pragma once
// A camera-parameter file for tests: one range, every serial index, with the
// usual model constants h = 900 and tgAlfa0 = 0.1579.

inline constexpr const char* kEveryCameraParamsFile =
    "<ZArchiveXML version=\"2.0\">\r\n<CameraSettings1 type=\"ZCameraParamSettings\" classID=\"917\">\r\n"
    "<startOfRange>0</startOfRange>\r\n<endOfRange>999</endOfRange>\r\n<h>900</h>\r\n"
    "<tgAlfa0>0.1579</tgAlfa0>\r\n</CameraSettings1>\r\n</ZArchiveXML>\r\n";
