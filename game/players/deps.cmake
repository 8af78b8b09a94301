# Engine areas the player characters use beyond core, settings and input.
list(APPEND GAME_DEPS engine_physics engine_anim engine_audio engine_render engine_net engine_ui engine_nav)
