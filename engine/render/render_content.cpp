/*
 * Fills the app's content table with a JSON resource type for each render asset, and registers the
 * device set-up that creates the shared libraries.
 */
#include "engine/render/render_content.h"

#include "engine/prefs/json_resource.h"
#include "engine/render/library.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/settings.h"
#include "engine/render/texture.h"

namespace engine::render {

void RegisterRenderContent(AppContent& app) {
  app.AddResourceType("Shader", prefs::JsonResourceType<Shader>());
  app.AddResourceType("Material", prefs::JsonResourceType<Material>());
  app.AddResourceType("Texture", prefs::JsonResourceType<Texture>());
  app.AddResourceType("Sprite", prefs::JsonResourceType<Sprite>());
  app.AddResourceType("Mesh", prefs::JsonResourceType<Mesh>());
  app.AddResourceType("QualitySettings", prefs::JsonResourceType<QualityLevels>());
  app.AddDeviceSetup(InstallRenderResolvers);
}

void InstallRenderResolvers(Device& device) {
  // The returned libraries are ignored: asking for each one is what creates it on the device.
  // Quality settings are registered above but get no library here.
  device.Local<Library<Shader>>();
  device.Local<Library<Material>>();
  device.Local<Library<Texture>>();
  device.Local<Library<Sprite>>();
  device.Local<Library<Mesh>>();
}

}  // namespace engine::render
