#!/usr/bin/env python3
"""Draws the ten row icons and writes them as uncompressed BMP files beside this script.

The 4-bit icons use the 16-colour VGA palette with pixel data at offset 118; the 24-bit icons
have no colour table and pixel data at offset 54. Run it again after changing a picture.
"""
import os
import struct

VGA = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
    (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
    (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, GREEN_DARK, GREY_LIGHT, GREY, GREEN, WHITE = 0, 2, 7, 8, 10, 15
HIGHLIGHT = (175, 214, 255)


def path_picture():
    """A green arrow pointing up from the end of an L-shaped stem, with a grey shadow."""
    w, h = 32, 24
    arrow = set()
    for y in range(16, 19):
        for x in range(4, 22):
            arrow.add((x, y))
    for y in range(9, 19):
        for x in range(19, 22):
            arrow.add((x, y))
    for y in range(2, 10):
        half = y - 2
        for x in range(20 - half, 21 + half):
            arrow.add((x, y))
    grid = [['.'] * w for _ in range(h)]
    for (x, y) in arrow:
        sx, sy = x + 2, y + 2
        if (sx, sy) not in arrow and sx < w and sy < h:
            grid[sy][sx] = 's'
    for (x, y) in arrow:
        edge = any((x + dx, y + dy) not in arrow for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))
        grid[y][x] = 'o' if edge else 'f'
    return [''.join(row) for row in grid]


DRIVE = [
    "................",
    ".oooooooooooooo.",
    ".ohhhhhhhhhhhho.",
    ".obbbbbbbbbbbbo.",
    ".obbbbbbbbbbbbo.",
    ".obbbbbbbbbllbo.",
    ".obbbbbbbbbbbbo.",
    ".oooooooooooooo.",
    "................",
]

FOLDER = [
    "................",
    "..oooo..........",
    ".obbbbo.........",
    ".obbbbbooooooo..",
    ".obbbbbbbbbbbo..",
    ".obboooooooooooo",
    ".obofffffffffffo",
    ".oboffffffffffo.",
    ".oofffffffffffo.",
    ".oofffffffffffo.",
    ".offffffffffffo.",
    ".oooooooooooooo.",
    "................",
]

FILE = [
    "................",
    "..ooooooooo.....",
    "..obbbbbbboo....",
    "..obbbbbbbowo...",
    "..oppppppppooo..",
    "..oppppppppppo..",
    "..oplllllllppo..",
    "..oppppppppppo..",
    "..oplllllllppo..",
    "..oppppppppppo..",
    "..oplllllllppo..",
    "..oppppppppppo..",
    "..opllllllpppo..",
    "..oppppppppppo..",
    "..oooooooooooo..",
    "................",
]

# Colours of each picture's keys: 24-bit variants as RGB, 4-bit variants as VGA indices.
# '.' is the background: white, or the highlight colour in the selected variants.
PATH_ACTIVE = {'.': WHITE, 's': GREY_LIGHT, 'o': GREEN_DARK, 'f': GREEN}
PATH_INACTIVE = {'.': WHITE, 's': GREY_LIGHT, 'o': GREY, 'f': GREY_LIGHT}
DRIVE_ACTIVE = {'.': WHITE, 'o': BLACK, 'h': WHITE, 'b': GREY_LIGHT, 'l': GREEN}
DRIVE_INACTIVE = {'.': WHITE, 'o': GREY, 'h': WHITE, 'b': GREY_LIGHT, 'l': GREY}
FOLDER_RGB = {'.': (255, 255, 255), 'o': (128, 96, 0), 'b': (214, 170, 30), 'f': (255, 222, 80)}
FOLDER_INACTIVE = {'.': WHITE, 'o': GREY, 'b': GREY_LIGHT, 'f': GREY_LIGHT}
FILE_RGB = {'.': (255, 255, 255), 'o': (64, 64, 64), 'b': (150, 200, 255), 'w': (255, 255, 255),
            'p': (255, 255, 255), 'l': (150, 150, 150)}
FILE_INACTIVE = {'.': WHITE, 'o': GREY, 'b': GREY_LIGHT, 'w': WHITE, 'p': WHITE, 'l': GREY_LIGHT}


def selected(colours):
    result = dict(colours)
    result['.'] = HIGHLIGHT
    return result


def bmp(picture, colours, depth):
    height, width = len(picture), len(picture[0])
    assert all(len(row) == width for row in picture)
    rows = []
    for line in reversed(picture):  # bottom row first
        if depth == 24:
            data = b''.join(bytes((b, g, r)) for r, g, b in (colours[c] for c in line))
        else:
            indices = [colours[c] for c in line] + [0]
            data = bytes((indices[i] << 4) | indices[i + 1] for i in range(0, width, 2))
        rows.append(data + b'\0' * (-len(data) % 4))
    pixels = b''.join(rows)
    table = b''.join(bytes((b, g, r, 0)) for r, g, b in VGA) if depth == 4 else b''
    offset = 14 + 40 + len(table)
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, depth, 0, len(pixels), 2835, 2835,
                       16 if depth == 4 else 0, 0)
    header = b'BM' + struct.pack('<IHHI', offset + len(pixels), 0, 0, offset)
    return header + info + table + pixels


ICONS = {
    'row_path.bmp': (path_picture(), PATH_ACTIVE, 4),
    'row_path_inactive.bmp': (path_picture(), PATH_INACTIVE, 4),
    'row_drive.bmp': (DRIVE, DRIVE_ACTIVE, 4),
    'row_drive_inactive.bmp': (DRIVE, DRIVE_INACTIVE, 4),
    'row_folder.bmp': (FOLDER, FOLDER_RGB, 24),
    'row_folder_selected.bmp': (FOLDER, selected(FOLDER_RGB), 24),
    'row_folder_inactive.bmp': (FOLDER, FOLDER_INACTIVE, 4),
    'row_file.bmp': (FILE, FILE_RGB, 24),
    'row_file_selected.bmp': (FILE, selected(FILE_RGB), 24),
    'row_file_inactive.bmp': (FILE, FILE_INACTIVE, 4),
}

if __name__ == '__main__':
    here = os.path.dirname(os.path.abspath(__file__))
    for name, (picture, colours, depth) in ICONS.items():
        with open(os.path.join(here, name), 'wb') as f:
            f.write(bmp(picture, colours, depth))
