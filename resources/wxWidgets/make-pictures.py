#!/usr/bin/env python3
"""Writes the pictures of the toolbar window (24-bit BMP files) into the folder given.

Every picture is drawn here from a few shapes, so the repository holds no image files;
the layout ScreenCaptureToolBar.xrc names them.
"""
import os
import struct
import sys


class Canvas:
    def __init__(self, width, height, colour=(255, 255, 255)):
        self.w, self.h = width, height
        self.px = [[colour] * width for _ in range(height)]

    def put(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def fill(self, x0, y0, x1, y1, c):
        for y in range(max(0, y0), min(self.h, y1)):
            for x in range(max(0, x0), min(self.w, x1)):
                self.px[y][x] = c

    def frame(self, x0, y0, x1, y1, c, t=1):
        self.fill(x0, y0, x1, y0 + t, c)
        self.fill(x0, y1 - t, x1, y1, c)
        self.fill(x0, y0, x0 + t, y1, c)
        self.fill(x1 - t, y0, x1, y1, c)

    def gradient(self, top, bottom):
        for y in range(self.h):
            t = y / max(1, self.h - 1)
            c = tuple(int(a * (1 - t) + b * t) for a, b in zip(top, bottom))
            for x in range(self.w):
                self.px[y][x] = c

    def disc(self, cx, cy, r, c):
        for y in range(cy - r, cy + r + 1):
            for x in range(cx - r, cx + r + 1):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                    self.put(x, y, c)

    def line(self, x0, y0, x1, y1, c, t=1):
        n = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(n + 1):
            x = x0 + (x1 - x0) * i // n
            y = y0 + (y1 - y0) * i // n
            self.fill(x - t // 2, y - t // 2, x - t // 2 + t, y - t // 2 + t, c)

    def triangle_down(self, cx, top, half, c):
        for row in range(half + 1):
            self.fill(cx - half + row, top + row, cx + half - row + 1, top + row + 1, c)

    def save(self, path):
        stride = (self.w * 3 + 3) & ~3
        rows = b""
        for y in range(self.h - 1, -1, -1):
            row = b"".join(bytes((b, g, r)) for (r, g, b) in self.px[y])
            rows += row + b"\0" * (stride - self.w * 3)
        header = struct.pack("<2sIHHI", b"BM", 54 + len(rows), 0, 0, 54)
        info = struct.pack("<IiiHHIIiiII", 40, self.w, self.h, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
        with open(path + ".tmp", "wb") as out:
            out.write(header + info + rows)
        os.replace(path + ".tmp", path)


BAND = (127, 179, 229)
DARK = (30, 60, 110)
WHITE = (255, 255, 255)


def capture_button(draw):
    c = Canvas(74, 48, BAND)
    draw(c)
    return c


def monitor(c, x0=14, y0=6, x1=60, y1=36):
    c.fill(x0, y0, x1, y1, DARK)
    c.fill(x0 + 3, y0 + 3, x1 - 3, y1 - 3, (200, 225, 250))
    c.fill(33, y1, 41, y1 + 4, DARK)
    c.fill(25, y1 + 4, 49, y1 + 7, DARK)


def full_screen(c):
    monitor(c)
    c.fill(17, 9, 57, 33, (90, 160, 90))


def window(c):
    monitor(c)
    c.fill(22, 13, 52, 30, WHITE)
    c.fill(22, 13, 52, 17, (40, 90, 180))


def scrolling_window(c):
    window(c)
    c.fill(48, 17, 52, 30, (150, 150, 150))
    c.fill(48, 19, 52, 24, DARK)


def rectangle(c):
    monitor(c)
    for x in range(20, 54, 4):
        c.fill(x, 12, x + 2, 13, (200, 30, 30))
        c.fill(x, 28, x + 2, 29, (200, 30, 30))
    for y in range(12, 29, 4):
        c.fill(20, y, 21, y + 2, (200, 30, 30))
        c.fill(53, y, 54, y + 2, (200, 30, 30))


def rectangle_with_frame(c):
    rectangle(c)
    c.frame(23, 15, 51, 26, (240, 200, 40), 2)


def colour(c):
    c.disc(37, 22, 16, DARK)
    for (x, y, col) in ((30, 15, (220, 40, 40)), (44, 15, (40, 170, 60)), (30, 29, (40, 80, 220)),
                        (44, 29, (240, 200, 40))):
        c.disc(x, y, 5, col)


def ruler(c):
    c.fill(8, 16, 66, 32, (240, 220, 120))
    c.frame(8, 16, 66, 32, DARK)
    for x in range(12, 64, 5):
        c.fill(x, 16, x + 1, 22 if (x - 12) % 10 else 26, DARK)


def text(c):
    c.fill(16, 8, 58, 40, WHITE)
    c.frame(16, 8, 58, 40, DARK)
    c.fill(24, 12, 50, 16, DARK)
    c.fill(35, 12, 39, 36, DARK)


def resize(c):
    c.frame(14, 8, 60, 40, DARK, 2)
    c.line(20, 34, 54, 14, DARK, 3)
    c.fill(46, 12, 56, 15, DARK)
    c.fill(53, 12, 56, 22, DARK)


def options(c):
    c.disc(37, 24, 15, DARK)
    c.disc(37, 24, 6, BAND)
    for dx, dy in ((0, -17), (0, 17), (-17, 0), (17, 0), (12, 12), (-12, -12), (12, -12), (-12, 12)):
        c.disc(37 + dx, 24 + dy, 3, DARK)


def about(c):
    c.disc(37, 24, 16, DARK)
    c.fill(35, 15, 40, 19, WHITE)
    c.fill(35, 22, 40, 34, WHITE)


def separator():
    c = Canvas(2, 48, (80, 120, 170))
    c.fill(1, 0, 2, 48, (220, 235, 250))
    return c


def icon(draw, colour_=(60, 90, 140)):
    c = Canvas(24, 24, (207, 228, 255))
    draw(c, colour_)
    return c


def save_icon(c, k):
    c.fill(3, 3, 21, 21, k)
    c.fill(7, 3, 17, 10, WHITE)
    c.fill(6, 14, 18, 21, (200, 200, 200))


def print_icon(c, k):
    c.fill(6, 2, 18, 9, WHITE)
    c.frame(6, 2, 18, 9, k)
    c.fill(2, 9, 22, 18, k)
    c.fill(6, 15, 18, 22, WHITE)
    c.frame(6, 15, 18, 22, k)


def pdf_icon(c, k):
    c.fill(4, 2, 20, 22, WHITE)
    c.frame(4, 2, 20, 22, k)
    c.fill(7, 12, 17, 18, (200, 30, 30))


def edit_icon(c, k):
    c.line(4, 20, 19, 5, k, 4)
    c.fill(3, 19, 6, 22, (240, 200, 40))


def email_icon(c, k):
    c.fill(2, 5, 22, 19, WHITE)
    c.frame(2, 5, 22, 19, k)
    c.line(2, 5, 12, 13, k)
    c.line(21, 5, 12, 13, k)


def delete_icon(c, k):
    c.line(5, 5, 19, 19, (200, 30, 30), 4)
    c.line(19, 5, 5, 19, (200, 30, 30), 4)


def to_text_icon(c, k):
    c.fill(3, 4, 21, 7, k)
    c.fill(10, 4, 14, 21, k)


def edit_text_icon(c, k):
    to_text_icon(c, k)
    c.line(13, 21, 22, 12, (240, 200, 40), 3)


def button_frame(top, bottom, edge):
    c = Canvas(40, 32)
    c.gradient(top, bottom)
    c.frame(0, 0, 40, 32, edge)
    return c


def caption_button():
    c = Canvas(12, 12, (207, 228, 255))
    c.triangle_down(6, 3, 5, DARK)
    return c


def preview():
    c = Canvas(64, 32)
    c.gradient((245, 250, 255), (190, 215, 245))
    c.frame(0, 0, 64, 32, (110, 140, 180))
    return c


def film_strip_tile():
    c = Canvas(24, 32, (60, 60, 60))
    c.fill(0, 2, 24, 6, (40, 40, 40))
    c.fill(0, 26, 24, 30, (40, 40, 40))
    for x in (4, 16):
        c.fill(x, 3, x + 5, 5, (200, 200, 200))
        c.fill(x, 27, x + 5, 29, (200, 200, 200))
    return c


def film_strip_border():
    c = Canvas(32, 32, (110, 140, 180))
    c.frame(0, 0, 32, 32, (60, 80, 110), 2)
    return c


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    pictures = {
        "capture_fullscreen.bmp": capture_button(full_screen),
        "capture_window.bmp": capture_button(window),
        "capture_scrolling_window.bmp": capture_button(scrolling_window),
        "capture_rect.bmp": capture_button(rectangle),
        "capture_rect_with_frame.bmp": capture_button(rectangle_with_frame),
        "capture_color.bmp": capture_button(colour),
        "capture_ruler.bmp": capture_button(ruler),
        "capture_text.bmp": capture_button(text),
        "capture_resize.bmp": capture_button(resize),
        "capture_options.bmp": capture_button(options),
        "capture_about.bmp": capture_button(about),
        "separator.bmp": separator(),
        "output_save.bmp": icon(save_icon),
        "output_print.bmp": icon(print_icon),
        "output_pdf.bmp": icon(pdf_icon),
        "output_edit.bmp": icon(edit_icon),
        "output_email.bmp": icon(email_icon),
        "output_delete.bmp": icon(delete_icon),
        "output_to_text.bmp": icon(to_text_icon),
        "output_edit_text.bmp": icon(edit_text_icon),
        "frame_default.bmp": button_frame((225, 238, 255), (200, 222, 250), (150, 180, 220)),
        "frame_selected.bmp": button_frame((255, 245, 210), (250, 225, 150), (220, 180, 80)),
        "frame_pressed.bmp": button_frame((250, 210, 140), (240, 185, 100), (190, 140, 60)),
        "CaptionButton.bmp": caption_button(),
        "preview.bmp": preview(),
        "film_strip_.bmp": film_strip_tile(),
        "film_strip_border.bmp": film_strip_border(),
    }
    for name, canvas in pictures.items():
        canvas.save(os.path.join(folder, name))


if __name__ == "__main__":
    main()
