// The stand-alone settings run of the command-line word "setting".
#pragma once

// Loads (or creates) the system settings, runs the settings sheet alone and saves; always true.
bool RunSettingsOnly();
