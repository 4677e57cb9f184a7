#!/usr/bin/env bash
# Makes the audio fixtures of the decoder tests: PCM tones written by the
# script itself, IMA and Microsoft ADPCM made from them by sox, MP3s by lame,
# a Windows Media file by ffmpeg.
# Run from this folder; the outputs are committed beside it.
set -euo pipefail
python3 - <<'PY'
import math, struct
def wav(name, rate, channels, seconds, freqs, amp=0.5):
    frames = int(rate * seconds)
    data = bytearray()
    for i in range(frames):
        for c in range(channels):
            v = int(round(amp * 32767 * math.sin(2 * math.pi * freqs[c] * i / rate)))
            data += struct.pack('<h', v)
    fmt = struct.pack('<HHIIHH', 1, channels, rate, rate * channels * 2, channels * 2, 16)
    body = b'WAVE' + b'fmt ' + struct.pack('<I', 16) + fmt + b'data' + struct.pack('<I', len(data)) + data
    open(name, 'wb').write(b'RIFF' + struct.pack('<I', len(body)) + body)
wav('tone-mono-22050.wav', 22050, 1, 0.5, [440])
wav('tone-stereo-44100.wav', 44100, 2, 0.5, [440, 660])
PY
sox tone-mono-22050.wav -e ima-adpcm ima-mono.wav
sox tone-stereo-44100.wav -e ima-adpcm ima-stereo.wav
sox tone-mono-22050.wav -e ms-adpcm ms-mono.wav
sox tone-stereo-44100.wav -e ms-adpcm ms-stereo.wav
# sox's own decoding of the Microsoft ADPCM files, the second reference.
sox ms-mono.wav -t raw -e signed-integer -b 16 ms-mono.sox.raw
sox ms-stereo.wav -t raw -e signed-integer -b 16 ms-stereo.sox.raw
# MP3s of the stereo tone: plain CBR, VBR with a Xing header, with ID3 tags.
lame --quiet -b 128 -t tone-stereo-44100.wav plain.mp3
lame --quiet -V 4 tone-stereo-44100.wav xing.mp3
lame --quiet -b 128 -t --id3v2-only --tt "tone" tone-stereo-44100.wav id3v2.mp3
lame --quiet -b 128 -t --id3v1-only --tt "tone" tone-stereo-44100.wav id3v1.mp3
lame --quiet -b 64 -m m -t tone-mono-22050.wav mono.mp3
# Windows Media audio of the stereo tone (wmav2).
ffmpeg -loglevel error -y -i tone-stereo-44100.wav -c:a wmav2 -b:a 128k -f asf tone.wma
rm tone-mono-22050.wav tone-stereo-44100.wav
