#pragma once
// The scene-mapping builder: while the scene-graph builder visits a node that
// a route of the description names, it makes the properties on that node and
// the mapping that drives them, and stores the mapping in the route's
// request (SceneMappingRequest.h), from which the description reader hands
// it to the viewer component.
//
// - Switch, field "whichChoice", 1D: the switch choice as an integer.
// - Material, 1D: ambientIntensity, diffuseColor, emissiveColor, shininess,
//   specularColor or transparency; a route to the children of a node drives
//   the same field of every Material below it through one composite.
// - Transform, 3D or 6D: the node is wrapped in a switch (for "hide"), gets a
//   material that colours its sub-tree and is moved (and turned).
//
// Each returns false for a null request (and BuildTransformMapping for a
// channel type other than 3D or 6D, after it has wrapped the node); a field
// or type that does not fit makes nothing and still returns true.
//
// Stateless but for the requests it reads; GUI thread only.

#include <vector>

#include "viewer_control/SceneMappingRequest.h"

class ISGBuilder;

class ISceneMappingBuilder {
public:
    virtual ~ISceneMappingBuilder();
    [[nodiscard]] virtual bool BuildTransformMapping(SceneMappingRequest* request, ISGBuilder* builder) = 0;
    [[nodiscard]] virtual bool BuildMaterialMapping(SceneMappingRequest* request, ISGBuilder* builder) = 0;
    [[nodiscard]] virtual bool BuildSwitchMapping(SceneMappingRequest* request, ISGBuilder* builder) = 0;
    // The requests of the description being built; null when there are none.
    virtual std::vector<SceneMappingRequest>* GetRequests() = 0;
};

class nvsgSceneMappingBuilder final : public ISceneMappingBuilder {
public:
    bool BuildTransformMapping(SceneMappingRequest* request, ISGBuilder* builder) override;
    bool BuildMaterialMapping(SceneMappingRequest* request, ISGBuilder* builder) override;
    bool BuildSwitchMapping(SceneMappingRequest* request, ISGBuilder* builder) override;
    std::vector<SceneMappingRequest>* GetRequests() override { return m_requests; }
    // Borrowed for one build; null afterwards.
    void SetRequests(std::vector<SceneMappingRequest>* requests) { m_requests = requests; }

private:
    std::vector<SceneMappingRequest>* m_requests = nullptr;
};
