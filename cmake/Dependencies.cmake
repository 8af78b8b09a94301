# Every library the project links is a Debian package installed by scripts/install-deps.
find_package(PkgConfig REQUIRED)

find_package(glm REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(fmt REQUIRED)
find_package(spdlog REQUIRED)
find_package(CLI11 REQUIRED)
find_package(msgpack REQUIRED)
find_package(Bullet REQUIRED)
find_package(Threads REQUIRED)
if(BC_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(BC_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()

pkg_check_modules(ENET REQUIRED IMPORTED_TARGET libenet)
pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)

# Recast and Detour ship no package files.
find_path(RECASTNAVIGATION_INCLUDE_DIR Recast.h PATH_SUFFIXES recastnavigation REQUIRED)
foreach(lib Recast Detour DetourCrowd DetourTileCache)
  find_library(${lib}_LIBRARY ${lib} REQUIRED)
  if(NOT TARGET recast::${lib})
    add_library(recast::${lib} UNKNOWN IMPORTED)
    set_target_properties(recast::${lib} PROPERTIES
      IMPORTED_LOCATION "${${lib}_LIBRARY}"
      INTERFACE_INCLUDE_DIRECTORIES "${RECASTNAVIGATION_INCLUDE_DIR}")
  endif()
endforeach()

if(NOT TARGET bullet::bullet)
  add_library(bullet::bullet INTERFACE IMPORTED)
  target_include_directories(bullet::bullet SYSTEM INTERFACE ${BULLET_INCLUDE_DIRS})
  target_link_libraries(bullet::bullet INTERFACE ${BULLET_LIBRARIES})
endif()
