# Engine areas the ads code uses beyond core, settings and input: none (the ad networks are
# services of engine/core).
list(APPEND GAME_DEPS engine_prefs)
