#!/usr/bin/env python3
"""Writes the Quick Start prompts shipped with Vireo into resources/quickstart/.

Each prompt is an ordinary prompt file (format version "2.8") in a folder named
after its category; its card picture is drawn here with ImageMagick and stored
as an 800x450 JPEG data URL. Authoring tool only: the build copies the result.
Run from anywhere: python3 scripts/make-quickstart-cards.py
"""
import base64
import json
import os
import subprocess

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "quickstart")
W, H = 800, 450

# Drawing commands for `convert`, one card each (all our own shapes and gradients).
CARDS = [
    {
        "category": "Portraits",
        "file": "window_light_portrait.json",
        "uuid": "6f1d2b7e-3c4a-4e5f-9a10-2b3c4d5e6f70",
        "name": "Window light portrait",
        "description": "Soft side light, calm mood, shallow depth of field.",
        "text": "A head-and-shoulders portrait of a person lit by soft window light from the left, "
                "shallow depth of field, natural skin tones, calm expression, muted background.",
        "ratio": (4, 5),
        "draw": ["-size", f"{W}x{H}", "gradient:#f3e2c7-#6b4f3a",
                 "-fill", "#2b1d16", "-draw", "ellipse 400,210 80,100 0,360",
                 "-draw", "ellipse 400,470 210,150 0,360",
                 "-fill", "#fff3d6", "-draw", "rectangle 40,40 150,300"],
    },
    {
        "category": "Landscapes",
        "file": "misty_mountain_dawn.json",
        "uuid": "0b9e4c21-7d3f-4a8e-b5c6-1d2e3f405162",
        "name": "Misty mountain dawn",
        "description": "Layered ridges in morning haze.",
        "text": "Layered mountain ridges at dawn, low mist in the valleys, first warm light on the peaks, "
                "wide panorama, quiet and cool colours.",
        "ratio": (16, 9),
        "draw": ["-size", f"{W}x{H}", "gradient:#ffd7a8-#8fb3d9",
                 "-fill", "#5d6f8a", "-draw", "polygon 0,300 160,150 300,260 470,110 640,250 800,170 800,450 0,450",
                 "-fill", "#3c4a60", "-draw", "polygon 0,380 200,250 380,340 560,230 800,350 800,450 0,450",
                 "-fill", "#ffffff80", "-draw", "rectangle 0,330 800,360"],
    },
    {
        "category": "Products",
        "file": "clean_studio_product_shot.json",
        "uuid": "c4a7e8f1-2b3d-4c5e-8f90-a1b2c3d4e5f6",
        "name": "Clean studio product shot",
        "description": "The product on a seamless backdrop with a soft shadow.",
        "text": "A studio photograph of the product on a seamless light grey backdrop, soft overhead "
                "light, gentle contact shadow, crisp focus, no text.",
        "ratio": (1, 1),
        "draw": ["-size", f"{W}x{H}", "gradient:#fafafa-#c9ccd1",
                 "-fill", "#9ea3ab", "-draw", "ellipse 400,380 120,18 0,360",
                 "-fill", "#2f6f73", "-draw", "roundrectangle 340,120 460,380 24,24",
                 "-fill", "#e8f1f1", "-draw", "roundrectangle 372,60 428,125 10,10"],
    },
    {
        "category": "Editing",
        "file": "replace_the_sky.json",
        "uuid": "9d8c7b6a-5f4e-4d3c-a2b1-0f9e8d7c6b5a",
        "name": "Replace the sky",
        "description": "Keeps the scene, swaps a dull sky for a sunset.",
        "text": "Replace the sky with a warm sunset with scattered clouds. Keep everything below the "
                "horizon unchanged and match its light to the new sky.",
        "ratio": (0, 0),
        "draw": ["-size", f"{W}x{H}", "gradient:#ff9a5a-#5b3c88",
                 "-fill", "#ffd27a", "-draw", "circle 560,250 560,205",
                 "-fill", "#26332b", "-draw", "rectangle 0,270 800,450",
                 "-fill", "#34473a", "-draw", "polygon 0,270 120,230 260,265 420,240 800,270"],
    },
    {
        "category": "Editing",
        "file": "tidy_the_background.json",
        "uuid": "2e4f6a8c-0b1d-4e3f-9a5b-7c9d1e3f5a7b",
        "name": "Tidy the background",
        "description": "Removes clutter behind the subject.",
        "text": "Remove the clutter from the background and leave a plain, evenly lit surface. "
                "Do not change the subject.",
        "ratio": (0, 0),
        "draw": ["-size", f"{W}x{H}", "xc:#dfe6e9",
                 "-fill", "#b2bec3", "-draw", "rectangle 0,0 400,450",
                 "-fill", "#e17055", "-draw", "rectangle 60,260 120,330",
                 "-fill", "#0984e3", "-draw", "circle 190,120 190,150",
                 "-fill", "#fdcb6e", "-draw", "rectangle 260,300 330,350",
                 "-fill", "#2d3436", "-draw", "ellipse 600,240 70,120 0,360"],
    },
    {
        "category": "Illustration",
        "file": "watercolour_storybook.json",
        "uuid": "7a1b3c5d-9e2f-4a6b-8c0d-1e2f3a4b5c6d",
        "name": "Watercolour storybook",
        "description": "Loose washes and soft edges for picture books.",
        "text": "A children's storybook illustration in loose watercolour: soft washes, visible paper "
                "texture, gentle outlines, warm and friendly colours.",
        "ratio": (3, 2),
        "draw": ["-seed", "17", "-size", f"{W}x{H}", "plasma:#f8c8a0-#a0c8f0", "-blur", "0x6",
                 "-fill", "#ffffff60", "-draw", "circle 250,200 250,110",
                 "-fill", "#e0707060", "-draw", "circle 520,260 520,180"],
    },
]


def card_picture(draw):
    jpeg = subprocess.run(["convert", *draw, "-strip", "-quality", "85", "jpeg:-"],
                          check=True, capture_output=True).stdout
    return "data:image/jpeg;base64," + base64.b64encode(jpeg).decode("ascii")


def prompt_object(card):
    variant = {"label": "A", "text": card["text"], "enabled": True}
    w, h = card["ratio"]
    if w >= 1 and h >= 1:
        variant["aspectRatioW"], variant["aspectRatioH"] = w, h
    return {
        "category": card["category"],
        "datetime": "2026-01-15T09:00:00",
        "formatVersion": "2.8",
        "images": [],
        "name": card["name"],
        "text": card["text"],
        "titleDescription": card["description"],
        "titlePicture": card_picture(card["draw"]),
        "uuid": card["uuid"],
        "variants": [variant],
    }


def main():
    for card in CARDS:
        folder = os.path.join(ROOT, card["category"])
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, card["file"]), "w", encoding="utf-8") as out:
            json.dump(prompt_object(card), out, indent=4, sort_keys=True, ensure_ascii=False)
            out.write("\n")


if __name__ == "__main__":
    main()
