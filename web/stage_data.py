#!/usr/bin/env python3
"""Sorts the browser build's data into the parts the page fetches.

    stage_data.py --content DIR --assets DIR --font FILE --first-scene NAME --out DIR

  OUT/title  what the first scene needs: the content (settings, text
             catalogues, sound recipes; not the scene sources), the first
             scene's built file, the font, the picture manifest and the
             pictures and sounds the first scene names (its pictures in
             every language). Fetched before the game starts.
  OUT/later  the other scenes' built files and every other picture and
             sound, fetched in the background while the title shows (the
             game scene waits for them): the Japanese pictures are also the
             bases that other languages' patches are drawn over.
  OUT/LANG   a language's own pictures, fetched only when that language is
             in use (the game scene waits for it too): the other languages'
             renderings (assets/pictures/LANG/, a language for each
             content/locale/LANG.po), and in OUT/ja the Japanese pictures
             that every other language replaces whole (no patch of theirs is
             drawn over them).

Each part holds the files under their paths in the game's folder (/game).
--assets is the browser build's assets folder (scenes/, pictures/, sounds/);
the game reads the built scenes (assets/scenes/NAME.scene), never their
sources.
"""
import argparse
import json
import os
import shutil
import sys

# Content files the game never reads at run time (the scenes it reads built).
CONTENT_SKIPPED_DIRS = {'pictures', 'scenes'}
CONTENT_SKIPPED_ENDINGS = ('.md', '.svg', '.png', '.wav', 'CMakeLists.txt')


def strings_in(value):
    """Every string anywhere in a JSON value."""
    if isinstance(value, str):
        yield value
    elif isinstance(value, list):
        for v in value:
            yield from strings_in(v)
    elif isinstance(value, dict):
        for k, v in value.items():
            yield k
            yield from strings_in(v)


def read_manifest(assets):
    """Picture name -> its file (relative to assets/pictures), for the
    pictures stored in a file ("1x" .. "2x"); layered picture name -> the
    pictures it is drawn from; and the names of the patches."""
    manifest = os.path.join(assets, 'pictures', 'manifest.txt')
    files, parts, patches = {}, {}, set()
    with open(manifest, encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            if not line.strip() or line.startswith('#'):
                continue
            fields = line.split()
            if len(fields) < 8:
                sys.exit(f'stage_data: {manifest}:{number}: not a manifest line')
            if fields[7].endswith('x') or fields[7].endswith('x-patch'):
                files[fields[0]] = fields[0] + '.webp'
                if fields[7].endswith('-patch'):
                    patches.add(fields[0])
            elif fields[7] == 'layers':
                parts[fields[0]] = [fields[i + 1] for i, w in enumerate(fields[8:-1], 8) if w == 'picture']
    return files, parts, patches


def place(src, out, part, rel):
    dst = os.path.join(out, part, rel)
    os.makedirs(os.path.dirname(dst), exist_ok=True)
    shutil.copyfile(src, dst)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--content', required=True)
    ap.add_argument('--assets', required=True)
    ap.add_argument('--font', required=True)
    ap.add_argument('--first-scene', required=True)
    ap.add_argument('--out', required=True)
    a = ap.parse_args()

    pictures, layered, patches = read_manifest(a.assets)
    sounds_dir = os.path.join(a.assets, 'sounds')
    sounds = {n[:-4] for n in os.listdir(sounds_dir) if n.endswith('.ogg')}
    scene_file = os.path.join(a.content, 'scenes', a.first_scene + '.json')
    with open(scene_file, encoding='utf-8') as f:
        named = set(strings_in(json.load(f)))
    # A layered picture the first scene names needs the pictures it is drawn from.
    for name in list(named):
        named.update(layered.get(name, []))
    # The other languages (a catalogue content/locale/LANG.po each; the
    # pictures' own language is Japanese): their renderings are LANG/NAME.
    locale_dir = os.path.join(a.content, 'locale')
    languages = sorted(n[:-3] for n in os.listdir(locale_dir) if n.endswith('.po') and n != 'ja.po')

    if os.path.isdir(a.out):
        shutil.rmtree(a.out)
    # A Japanese picture that every other language has whole in its own
    # part serves only Japanese players.
    japanese_only = {name for name in pictures if name.split('/')[0] not in languages and all(
        f'{lang}/{name}' in pictures and f'{lang}/{name}' not in patches for lang in languages)}

    for part in ['title', 'later', 'ja'] + languages:
        os.makedirs(os.path.join(a.out, part), exist_ok=True)

    for root, dirs, names in os.walk(a.content):
        rel_root = os.path.relpath(root, a.content)
        if rel_root == '.':
            dirs[:] = [d for d in dirs if d not in CONTENT_SKIPPED_DIRS]
        for n in names:
            if n.endswith(CONTENT_SKIPPED_ENDINGS):
                continue
            place(os.path.join(root, n), a.out, 'title', os.path.normpath(os.path.join('content', rel_root, n)))
    place(a.font, a.out, 'title', os.path.join('assets', 'fonts', os.path.basename(a.font)))
    place(os.path.join(a.assets, 'pictures', 'manifest.txt'), a.out, 'title', 'assets/pictures/manifest.txt')

    counts = {}
    scenes_dir = os.path.join(a.assets, 'scenes')
    if not os.path.isfile(os.path.join(scenes_dir, a.first_scene + '.scene')):
        sys.exit(f'stage_data: {scenes_dir}/{a.first_scene}.scene is missing (the native build writes it)')
    for n in sorted(os.listdir(scenes_dir)):
        if n.endswith('.scene'):
            part = 'title' if n == a.first_scene + '.scene' else 'later'
            place(os.path.join(scenes_dir, n), a.out, part, os.path.join('assets', 'scenes', n))
    for name, rel in sorted(pictures.items()):
        first = name.split('/')[0]
        base = name[len(first) + 1:] if first in languages else name
        if base in named:
            part = 'title'
        elif first in languages:
            part = first
        elif name in japanese_only:
            part = 'ja'
        else:
            part = 'later'
        place(os.path.join(a.assets, 'pictures', rel), a.out, part, os.path.join('assets', 'pictures', rel))
        counts[part] = counts.get(part, 0) + 1
    for name in sorted(sounds):
        part = 'title' if name in named else 'later'
        for ending in ('.ogg', '.peak'):  # the peak of music, measured by the build
            if os.path.exists(os.path.join(sounds_dir, name + ending)):
                place(os.path.join(sounds_dir, name + ending), a.out, part,
                      os.path.join('assets', 'sounds', name + ending))
        counts[part] = counts.get(part, 0) + 1
    print('stage_data: ' + ', '.join(f'{p} {counts.get(p, 0)} pictures and sounds' for p in ['title', 'later', 'ja'] +
                                     languages))


if __name__ == '__main__':
    main()
