#!/usr/bin/python3
"""Random-weight Whisper models and a NumPy reference of their forward pass.

Writes, with a fixed seed, small models in the single-file ggml Whisper format and, next to
each, what a float64 NumPy implementation of Whisper computes on the same weights and audio:
the log-mel spectrogram of a padded 30-second window, the encoder's output, the decoder's
logits after the start tokens, a greedy decode through the whole-audio path without
timestamps, a greedy decode of one window with a prompt and timestamps, and (multilingual
models) the language probabilities. The engine's tests compare against these, stage by stage.

    /usr/bin/python3 scripts/whisper_reference.py --out build/whisper-reference

Nothing is rewritten when the output folder was made by this same script. Each model folder
holds model.bin, the arrays as raw little-endian files, and reference.txt listing
"name type size..." per array.
"""
import os

os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")  # small matrices: threads only contend

import argparse
import hashlib
import math
import pathlib
import shutil
import struct
import sys

np = None  # NumPy, imported once the output is known to be missing or stale

SEED = 20240611
SAMPLE_RATE = 16000
N_FFT = 400
HOP = 160
WINDOW_SAMPLES = 480000
GREEDY_STEPS = 12
PROMPT = [300, 1000, 2000, 4000, 8000]

TYPE_NUMBER = {"f32": 0, "f16": 1, "q5_0": 6, "q8_0": 8}
FILE_TYPE = {"f32": 0, "f16": 1, "q5_0": 8, "q8_0": 7}

LANGUAGES = (
    "en zh de es ru ko fr ja pt tr pl ca nl ar sv it id hi fi vi he uk el ms cs ro da hu ta no th ur hr bg lt la "
    "mi ml cy sk te fa lv bn sr az sl kn et mk br eu is hy ne mn bs kk sq sw gl mr pa si km sn yo so af oc ka be "
    "tg sd gu am yi lo uz fo ht ps tk nn mt sa lb my bo tl mg as tt haw ln ha ba jw su yue"
).split()


# ---- special tokens, as the vocabulary size gives them ------------------------------------

class Special:
    def __init__(self, n_vocab):
        self.multilingual = n_vocab > 51864
        self.languages = n_vocab - 51765 - (1 if self.multilingual else 0)
        self.eot = 50257 if self.multilingual else 50256
        self.sot = self.eot + 1
        self.first_language = self.sot + 1
        self.translate = self.first_language + self.languages
        self.transcribe = self.translate + 1
        self.prev = self.translate + 3
        self.no_speech = self.translate + 4
        self.no_timestamps = self.translate + 5
        self.timestamp_begin = self.translate + 6


# ---- the file's parts -------------------------------------------------------------------

def mel_filters(n_mels):
    """Slaney-style mel filter bank over 201 FFT bins, as the published models carry."""
    def hz_to_mel(f):
        f = np.asarray(f, dtype=np.float64)
        mels = f / (200.0 / 3)
        log_region = f >= 1000.0
        mels = np.where(log_region, 15.0 + np.log(np.maximum(f, 1e-10) / 1000.0) / (np.log(6.4) / 27.0), mels)
        return mels

    def mel_to_hz(m):
        m = np.asarray(m, dtype=np.float64)
        freqs = m * (200.0 / 3)
        return np.where(m >= 15.0, 1000.0 * np.exp((np.log(6.4) / 27.0) * (m - 15.0)), freqs)

    fft_freqs = np.linspace(0, SAMPLE_RATE / 2, N_FFT // 2 + 1)
    points = mel_to_hz(np.linspace(hz_to_mel(0.0), hz_to_mel(8000.0), n_mels + 2))
    diff = np.diff(points)
    ramps = points[:, None] - fft_freqs[None, :]
    lower = -ramps[:-2] / diff[:-1, None]
    upper = ramps[2:] / diff[1:, None]
    weights = np.maximum(0.0, np.minimum(lower, upper))
    weights *= (2.0 / (points[2:n_mels + 2] - points[:n_mels]))[:, None]
    return weights.astype(np.float32)


def vocabulary(count):
    """Single bytes, then letter pairs and triples, then fillers that no text can reach."""
    words = [bytes([b]) for b in range(256)]
    letters = [chr(c) for c in range(ord("a"), ord("z") + 1)]
    words += [(" " + a).encode() for a in letters]
    words += [(a + b).encode() for a in letters for b in letters]
    words += [(" " + a + b).encode() for a in letters for b in letters]
    words += [(" " + a + b + c).encode() for a in letters for b in letters for c in letters]
    index = 0
    while len(words) < count:
        words.append(b"\x01\x02" + str(index).encode())
        index += 1
    return words[:count]


def sinusoids(length, channels):
    increment = np.log(10000) / (channels // 2 - 1)
    inverse = np.exp(-increment * np.arange(channels // 2))
    scaled = np.arange(length)[:, None] * inverse[None, :]
    return np.concatenate([np.sin(scaled), np.cos(scaled)], axis=1)


def random_weights(rng, h):
    """Torch-shaped float32 weights, scaled so that activations stay near unit size."""
    w = {}
    a, t, mels = h["n_audio_state"], h["n_text_state"], h["n_mels"]

    def normal(shape, scale):
        return (rng.standard_normal(shape) * scale).astype(np.float32)

    def norm(prefix, width):
        w[prefix + ".weight"] = (1.0 + normal((width,), 0.1)).astype(np.float32)
        w[prefix + ".bias"] = normal((width,), 0.1)

    def linear(prefix, outputs, inputs, bias=True):
        w[prefix + ".weight"] = normal((outputs, inputs), 1.0 / math.sqrt(inputs))
        if bias:
            w[prefix + ".bias"] = normal((outputs,), 0.1)

    w["encoder.conv1.weight"] = normal((a, mels, 3), 1.0 / math.sqrt(3 * mels))
    w["encoder.conv1.bias"] = normal((a, 1), 0.1)
    w["encoder.conv2.weight"] = normal((a, a, 3), 1.0 / math.sqrt(3 * a))
    w["encoder.conv2.bias"] = normal((a, 1), 0.1)
    w["encoder.positional_embedding"] = sinusoids(h["n_audio_ctx"], a).astype(np.float32)
    for i in range(h["n_audio_layer"]):
        p = f"encoder.blocks.{i}."
        norm(p + "attn_ln", a)
        linear(p + "attn.query", a, a)
        linear(p + "attn.key", a, a, bias=False)
        linear(p + "attn.value", a, a)
        linear(p + "attn.out", a, a)
        norm(p + "mlp_ln", a)
        linear(p + "mlp.0", 4 * a, a)
        linear(p + "mlp.2", a, 4 * a)
    norm("encoder.ln_post", a)
    # Tied embeddings of random vectors make a model repeat its input token; strong positions
    # keep the greedy decodes varied.
    w["decoder.token_embedding.weight"] = normal((h["n_vocab"], t), 0.3)
    w["decoder.positional_embedding"] = normal((h["n_text_ctx"], t), 1.5)
    for i in range(h["n_text_layer"]):
        p = f"decoder.blocks.{i}."
        norm(p + "attn_ln", t)
        linear(p + "attn.query", t, t)
        linear(p + "attn.key", t, t, bias=False)
        linear(p + "attn.value", t, t)
        linear(p + "attn.out", t, t)
        norm(p + "cross_attn_ln", t)
        linear(p + "cross_attn.query", t, t)
        linear(p + "cross_attn.key", t, t, bias=False)
        linear(p + "cross_attn.value", t, t)
        linear(p + "cross_attn.out", t, t)
        norm(p + "mlp_ln", t)
        linear(p + "mlp.0", 4 * t, t)
        linear(p + "mlp.2", t, 4 * t)
    norm("decoder.ln", t)
    return w


def storage_type(name, array, kind):
    """The element type a converter would write: vectors, positions and convolution biases as
    f32; the rest as f16, except that quantised files quantise the 2-D weight matrices."""
    keep_f32 = array.ndim < 2 or name in (
        "encoder.conv1.bias", "encoder.conv2.bias", "encoder.positional_embedding", "decoder.positional_embedding")
    if kind == "f32" or keep_f32:
        return "f32"
    if kind == "f16" or array.ndim != 2:
        return "f16"
    return kind


def f16_round(values):
    return values.astype(np.float16).astype(np.float32)


def quantize_q8_0(rows):
    blocks = rows.reshape(-1, 32).astype(np.float32)
    amax = np.abs(blocks).max(axis=1)
    d = amax / 127.0
    inverse = np.where(d > 0, 1.0 / np.where(d > 0, d, 1.0), 0.0)
    q = np.clip(np.round(blocks * inverse[:, None]), -128, 127).astype(np.int8)
    d16 = d.astype(np.float16)
    data = b"".join(d16[i].tobytes() + q[i].tobytes() for i in range(len(q)))
    return data, (q.astype(np.float32) * d16.astype(np.float32)[:, None]).reshape(rows.shape)


def quantize_q5_0(rows):
    blocks = rows.reshape(-1, 32).astype(np.float32)
    index = np.abs(blocks).argmax(axis=1)
    largest = blocks[np.arange(len(blocks)), index]
    d = largest / -16.0
    inverse = np.where(d != 0, 1.0 / np.where(d != 0, d, 1.0), 0.0)
    q = np.minimum(31, np.trunc(blocks * inverse[:, None] + 16.5)).astype(np.int32)
    d16 = d.astype(np.float16)
    out = bytearray()
    for b in range(len(q)):
        low = (q[b, :16] & 0x0F) | ((q[b, 16:] & 0x0F) << 4)
        high = 0
        for j in range(32):
            high |= ((int(q[b, j]) >> 4) & 1) << j
        out += d16[b].tobytes() + struct.pack("<I", high) + low.astype(np.uint8).tobytes()
    return bytes(out), ((q - 16).astype(np.float32) * d16.astype(np.float32)[:, None]).reshape(rows.shape)


def encode_tensor(name, array, kind):
    """The tensor's bytes in the file and the float32 values the engine will compute with."""
    stored = storage_type(name, array, kind)
    if stored == "f32":
        return stored, array.astype(np.float32).tobytes(), array.astype(np.float32)
    if stored == "f16":
        half = array.astype(np.float16)
        return stored, half.tobytes(), half.astype(np.float32)
    rows = array.reshape(array.shape[0], -1)
    data, values = (quantize_q8_0 if stored == "q8_0" else quantize_q5_0)(rows)
    return stored, data, values.reshape(array.shape)


def write_model(path, h, filters, words, weights, kind):
    effective = {}
    with open(path, "wb") as out:
        out.write(struct.pack("<I", 0x67676D6C))
        fields = ["n_vocab", "n_audio_ctx", "n_audio_state", "n_audio_head", "n_audio_layer", "n_text_ctx",
                  "n_text_state", "n_text_head", "n_text_layer", "n_mels"]
        out.write(struct.pack("<11i", *[h[f] for f in fields], FILE_TYPE[kind]))
        out.write(struct.pack("<ii", filters.shape[0], filters.shape[1]))
        out.write(filters.astype(np.float32).tobytes())
        out.write(struct.pack("<i", len(words)))
        for word in words:
            out.write(struct.pack("<I", len(word)))
            out.write(word)
        for name, array in weights.items():
            stored, data, values = encode_tensor(name, array, kind)
            effective[name] = values.astype(np.float64)
            encoded = name.encode()
            out.write(struct.pack("<iii", array.ndim, len(encoded), TYPE_NUMBER[stored]))
            out.write(struct.pack(f"<{array.ndim}i", *reversed(array.shape)))
            out.write(encoded)
            out.write(data)
    return effective


# ---- the reference forward pass, in float64 -----------------------------------------------

def gelu(x):
    erf = np.frompyfunc(math.erf, 1, 1)
    return 0.5 * x * (1.0 + erf(x / math.sqrt(2.0)).astype(np.float64))


def layer_norm(x, gain, bias):
    mean = x.mean(axis=-1, keepdims=True)
    variance = ((x - mean) ** 2).mean(axis=-1, keepdims=True)
    return (x - mean) / np.sqrt(variance + 1e-5) * gain + bias


def softmax(x):
    e = np.exp(x - x.max(axis=-1, keepdims=True))
    return e / e.sum(axis=-1, keepdims=True)


def log_mel(audio, filters):
    padded = np.pad(audio.astype(np.float64), N_FFT // 2, mode="reflect")
    frames = 1 + (len(padded) - N_FFT) // HOP
    index = np.arange(N_FFT)[None, :] + HOP * np.arange(frames)[:, None]
    window = 0.5 - 0.5 * np.cos(2 * np.pi * np.arange(N_FFT) / N_FFT)
    spectrum = np.fft.rfft(padded[index] * window, axis=-1)[:-1]
    power = np.abs(spectrum) ** 2
    mel = filters.astype(np.float64) @ power.T
    log = np.log10(np.maximum(mel, 1e-10))
    log = np.maximum(log, log.max() - 8.0)
    return (log + 4.0) / 4.0


def attention(q, k, v, heads, mask=None):
    n, width = q.shape
    depth = width // heads
    out = np.zeros_like(q)
    for head in range(heads):
        s = slice(head * depth, (head + 1) * depth)
        scores = q[:, s] @ k[:, s].T / math.sqrt(depth)
        if mask is not None:
            scores = scores + mask
        out[:, s] = softmax(scores) @ v[:, s]
    return out


def conv1d(x, weight, bias, stride):
    """x: [frames, inputs]; weight: [outputs, inputs, 3]; padding 1."""
    padded = np.pad(x, ((1, 1), (0, 0)))
    frames = (x.shape[0] + 2 - 3) // stride + 1
    out = np.zeros((frames, weight.shape[0]))
    for tap in range(3):
        rows = padded[tap: tap + stride * (frames - 1) + 1: stride]
        out += rows @ weight[:, :, tap].T
    return out + bias.reshape(1, -1)


def encoder(w, h, mel):
    x = gelu(conv1d(mel.T, w["encoder.conv1.weight"], w["encoder.conv1.bias"], 1))
    x = gelu(conv1d(x, w["encoder.conv2.weight"], w["encoder.conv2.bias"], 2))
    x = x + w["encoder.positional_embedding"]
    for i in range(h["n_audio_layer"]):
        p = f"encoder.blocks.{i}."
        n = layer_norm(x, w[p + "attn_ln.weight"], w[p + "attn_ln.bias"])
        q = n @ w[p + "attn.query.weight"].T + w[p + "attn.query.bias"]
        k = n @ w[p + "attn.key.weight"].T
        v = n @ w[p + "attn.value.weight"].T + w[p + "attn.value.bias"]
        x = x + attention(q, k, v, h["n_audio_head"]) @ w[p + "attn.out.weight"].T + w[p + "attn.out.bias"]
        n = layer_norm(x, w[p + "mlp_ln.weight"], w[p + "mlp_ln.bias"])
        hidden = gelu(n @ w[p + "mlp.0.weight"].T + w[p + "mlp.0.bias"])
        x = x + hidden @ w[p + "mlp.2.weight"].T + w[p + "mlp.2.bias"]
    return layer_norm(x, w["encoder.ln_post.weight"], w["encoder.ln_post.bias"])


def decoder(w, h, features, tokens, half_caches=True):
    """Logits after the last of the tokens. The engine keeps the decoder's keys and values as
    half floats, each rounded once as it is written; the reference rounds them the same way
    unless told to keep them whole."""
    def half(values):
        return values.astype(np.float16).astype(np.float64) if half_caches else values

    tokens = np.asarray(tokens)
    x = w["decoder.token_embedding.weight"][tokens] + w["decoder.positional_embedding"][: len(tokens)]
    mask = np.triu(np.full((len(tokens), len(tokens)), -np.inf), 1)
    for i in range(h["n_text_layer"]):
        p = f"decoder.blocks.{i}."
        n = layer_norm(x, w[p + "attn_ln.weight"], w[p + "attn_ln.bias"])
        q = n @ w[p + "attn.query.weight"].T + w[p + "attn.query.bias"]
        k = half(n @ w[p + "attn.key.weight"].T)
        v = half(n @ w[p + "attn.value.weight"].T + w[p + "attn.value.bias"])
        x = x + attention(q, k, v, h["n_text_head"], mask) @ w[p + "attn.out.weight"].T + w[p + "attn.out.bias"]
        n = layer_norm(x, w[p + "cross_attn_ln.weight"], w[p + "cross_attn_ln.bias"])
        q = n @ w[p + "cross_attn.query.weight"].T + w[p + "cross_attn.query.bias"]
        k = half(features @ w[p + "cross_attn.key.weight"].T)
        v = half(features @ w[p + "cross_attn.value.weight"].T + w[p + "cross_attn.value.bias"])
        x = x + attention(q, k, v, h["n_text_head"]) @ w[p + "cross_attn.out.weight"].T + w[p + "cross_attn.out.bias"]
        n = layer_norm(x, w[p + "mlp_ln.weight"], w[p + "mlp_ln.bias"])
        hidden = gelu(n @ w[p + "mlp.0.weight"].T + w[p + "mlp.0.bias"])
        x = x + hidden @ w[p + "mlp.2.weight"].T + w[p + "mlp.2.bias"]
    last = layer_norm(x[-1], w["decoder.ln.weight"], w["decoder.ln.bias"])
    return last @ w["decoder.token_embedding.weight"].T


def filter_logits(logits, sampled, special, timestamps):
    """Whisper's sampling rules, as the engine applies them."""
    logits = logits.copy()
    begin = special.timestamp_begin
    logits[special.sot:begin] = -np.inf
    if not timestamps:
        logits[begin:] = -np.inf
        return logits
    last_ts = len(sampled) >= 1 and sampled[-1] >= begin
    penultimate_ts = len(sampled) < 2 or sampled[-2] >= begin
    if last_ts:
        if penultimate_ts:
            logits[begin:] = -np.inf
        else:
            logits[: special.eot] = -np.inf
    stamps = [t for t in sampled if t >= begin]
    if stamps:
        floor = stamps[-1] if (last_ts and not penultimate_ts) else stamps[-1] + 1
        logits[begin:floor] = -np.inf
    if not sampled:
        logits[:begin] = -np.inf
    top = logits.max()
    with np.errstate(divide="ignore"):
        stamp_total = np.log(np.exp(logits[begin:] - top).sum()) + top
    if stamp_total > logits[:begin].max():
        logits[:begin] = -np.inf
    return logits


def greedy(w, h, features, initial, special, timestamps, steps):
    sampled = []
    for _ in range(steps):
        logits = filter_logits(decoder(w, h, features, list(initial) + sampled), sampled, special, timestamps)
        order = np.argsort(-logits)
        if logits[order[0]] - logits[order[1]] < 1e-3:
            raise SystemExit(f"greedy step too close to call ({logits[order[0]]} vs {logits[order[1]]}); change the seed")
        token = int(order[0])
        if token == special.eot:
            break
        sampled.append(token)
    return sampled


def test_audio(rng, seconds):
    """A second of near silence, then tones that glide, with their harmonics, and some noise."""
    n = int(seconds * SAMPLE_RATE)
    t = np.arange(n) / SAMPLE_RATE
    audio = 0.001 * rng.standard_normal(n)
    voiced = t >= 1.0
    frequency = 180.0 + 60.0 * np.sin(2 * np.pi * 0.7 * t)
    phase = 2 * np.pi * np.cumsum(frequency) / SAMPLE_RATE
    tone = sum(np.sin(k * phase) / k for k in range(1, 6))
    envelope = 0.5 + 0.5 * np.sin(2 * np.pi * 3.0 * t)
    audio += voiced * 0.2 * envelope * tone + voiced * 0.02 * rng.standard_normal(n)
    return audio.astype(np.float32)


# ---- output ---------------------------------------------------------------------------------

def save(folder, arrays):
    lines = []
    for name, array in arrays.items():
        if array.dtype.kind in "iu":
            array = array.astype("<i4")
            kind = "i32"
        else:
            array = array.astype("<f4")
            kind = "f32"
        (folder / f"{name}.{kind}").write_bytes(array.tobytes())
        lines.append(" ".join([name, kind] + [str(s) for s in array.shape]))
    (folder / "reference.txt").write_text("\n".join(lines) + "\n")


def make_variant(folder, h, base_weights, filters, words, kind, audio):
    folder.mkdir(parents=True)
    special = Special(h["n_vocab"])
    w = write_model(folder / "model.bin", h, filters, words, base_weights, kind)
    window = np.zeros(WINDOW_SAMPLES, dtype=np.float32)
    window[: len(audio)] = audio[:WINDOW_SAMPLES]
    mel = log_mel(window, filters)
    features = encoder(w, h, mel)
    start = [special.sot]
    if special.multilingual:
        start += [special.first_language, special.transcribe]
    start_without_timestamps = start + [special.no_timestamps]
    logits = decoder(w, h, features, start_without_timestamps)
    whole_cache_logits = decoder(w, h, features, start_without_timestamps, half_caches=False)

    # The whole-audio path: the spectrogram of the audio with 30 s of silence after it, whose
    # first window holds the audio's frames and zeros after them.
    full = log_mel(np.concatenate([audio, np.zeros(WINDOW_SAMPLES, dtype=np.float32)]), filters)
    content = len(audio) // HOP
    window_mel = np.zeros((h["n_mels"], 3000))
    window_mel[:, :content] = full[:, :content]
    window_features = encoder(w, h, window_mel)
    greedy_plain = greedy(w, h, window_features, start_without_timestamps, special, False, GREEDY_STEPS)
    prompted = [special.prev] + PROMPT + start
    greedy_timed = greedy(w, h, window_features, prompted, special, True, GREEDY_STEPS)

    arrays = {
        "audio": audio,
        "mel": mel,
        "features": features,
        "start_tokens": np.array(start_without_timestamps),
        "logits": logits,
        "whole_cache_logits": whole_cache_logits,
        "window_features": window_features,
        "greedy_plain": np.array(greedy_plain, dtype=np.int64),
        "prompt": np.array(PROMPT),
        "greedy_timed": np.array(greedy_timed, dtype=np.int64),
    }
    if special.multilingual:
        language_logits = decoder(w, h, features, [special.sot])
        scores = language_logits[special.first_language: special.first_language + special.languages]
        arrays["language_probabilities"] = softmax(scores)
    save(folder, arrays)


def shapes():
    english = dict(n_vocab=51864, n_audio_ctx=1500, n_audio_state=64, n_audio_head=4, n_audio_layer=2,
                   n_text_ctx=448, n_text_state=64, n_text_head=4, n_text_layer=2, n_mels=80)
    # The large-v3 layout: 128 mel bins and 100 languages.
    multilingual = dict(n_vocab=51866, n_audio_ctx=1500, n_audio_state=64, n_audio_head=2, n_audio_layer=1,
                        n_text_ctx=448, n_text_state=64, n_text_head=2, n_text_layer=1, n_mels=128)
    return [("english", english, ["f32", "f16", "q8_0", "q5_0"]), ("multilingual", multilingual, ["f16"])]


def generate(out):
    rng = np.random.default_rng(SEED)
    audio = test_audio(rng, 5.0)
    for name, h, kinds in shapes():
        weights = random_weights(rng, h)
        filters = mel_filters(h["n_mels"])
        words = vocabulary(Special(h["n_vocab"]).eot)
        for kind in kinds:
            make_variant(out / f"{name}-{kind}", h, weights, filters, words, kind, audio)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", required=True, type=pathlib.Path)
    out = parser.parse_args().out.resolve()
    stamp = hashlib.sha256(pathlib.Path(__file__).read_bytes()).hexdigest()
    if (out / "stamp").is_file() and (out / "stamp").read_text() == stamp:
        return 0
    global np
    import numpy
    np = numpy
    staging = out.parent / f".{out.name}.{os.getpid()}"
    shutil.rmtree(staging, ignore_errors=True)
    staging.mkdir(parents=True)
    generate(staging)
    (staging / "stamp").write_text(stamp)
    if out.exists():
        if (out / "stamp").is_file() and (out / "stamp").read_text() == stamp:
            shutil.rmtree(staging)  # another run finished first
            return 0
        shutil.rmtree(out, ignore_errors=True)
    try:
        staging.rename(out)
    except OSError:
        shutil.rmtree(staging, ignore_errors=True)
        if not ((out / "stamp").is_file() and (out / "stamp").read_text() == stamp):
            raise
    return 0


if __name__ == "__main__":
    sys.exit(main())
