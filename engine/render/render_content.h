#pragma once
// The render area's settings assets, for the app's content table: "Shader", "Material",
// "Texture", "Sprite", "Mesh" and "QualitySettings" files under content/resources/.

#include "engine/core/scene.h"

namespace engine::render {

// Also adds a device set-up that installs the resolvers below on every device of the content.
void RegisterRenderContent(AppContent& app);

// Makes AssetRef<Shader/Material/Texture/Sprite/Mesh> in the device's records resolve to the
// shared copies that renderers hold (Material::Find etc.). Runs once per device, from the
// content's device set-up.
void InstallRenderResolvers(Device& device);

}  // namespace engine::render
