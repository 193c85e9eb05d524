#pragma once

class QWidget;

// Draws the eye to a widget whose value the program has just changed: a grey
// halo that fades out over duration_ms. A second call restarts it.
void apply_glow_effect(QWidget* widget, int duration_ms);
