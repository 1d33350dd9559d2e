#pragma once
// The console control and feedback devices: drivers of the controller
// service that take commands from, and print feedback on, its console.

#include <memory>
#include <string>

#include "setup_model/ZXmlDevice.h"

class ZXmlConsoleControlDevice : public ZXmlControlDevice {
public:
    explicit ZXmlConsoleControlDevice(std::string id)
        : ZXmlControlDevice(std::move(id), "Console control driver", "", "", false, false)
    {
    }
    std::unique_ptr<ZXmlBuilderObject> Clone() const override
    {
        return std::make_unique<ZXmlConsoleControlDevice>(*this);
    }
};

class ZXmlConsoleFeedbackDevice : public ZXmlFeedbackDevice {
public:
    explicit ZXmlConsoleFeedbackDevice(std::string id)
        : ZXmlFeedbackDevice(std::move(id), "Console feedback driver", "", "", false, false)
    {
    }
    std::unique_ptr<ZXmlBuilderObject> Clone() const override
    {
        return std::make_unique<ZXmlConsoleFeedbackDevice>(*this);
    }
};
