# Engine areas the shared world objects use beyond core, settings and input.
list(APPEND GAME_DEPS engine_net engine_physics)
