# Engine areas the HUD uses beyond core, settings and input.
list(APPEND GAME_DEPS engine_prefs engine_audio engine_physics engine_render engine_ui)
