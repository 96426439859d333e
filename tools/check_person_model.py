#!/usr/bin/env python3
"""Checks the ONNX made by tflite_to_onnx.py against the TFLite model it came from.

Runs the TFLite graph itself, operator by operator in its own N, H, W, C layout (a plain numpy
reading of each operator, written apart from the converter), and the ONNX with OpenCV's dnn, on
the pictures given, and prints how far the two confidences are apart and how much of each
picture is the person. With --out, writes each picture beside the ONNX's mask as a PNG.

    /usr/bin/python3 tools/check_person_model.py MODEL.tflite MODEL.onnx PICTURE... [--out DIR]

Needs Debian's python3-opencv, python3-onnx and python3-flatbuffers (a check only: the program
runs the model from C++).
"""
import os
import sys

import cv2
import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tflite_to_onnx as tfl  # noqa: E402  (the flatbuffer reader only)


def same_pad(x, kernel, stride, dilation):
    """TFLite's SAME padding of an N, H, W, C tensor (the smaller half before)."""
    pads = [(0, 0)]
    for size, k, s, d in zip(x.shape[1:3], kernel, stride, dilation):
        out = -(-size // s)
        total = max((out - 1) * s + (k - 1) * d + 1 - size, 0)
        pads.append((total // 2, total - total // 2))
    return np.pad(x, pads + [(0, 0)])


def windows(x, kernel, stride, dilation):
    """Yields (ky, kx, the input pixels that kernel tap sees for every output pixel)."""
    kh, kw = kernel
    sh, sw = stride
    dh, dw = dilation
    oh = (x.shape[1] - (kh - 1) * dh - 1) // sh + 1
    ow = (x.shape[2] - (kw - 1) * dw - 1) // sw + 1
    for ky in range(kh):
        for kx in range(kw):
            yield ky, kx, x[:, ky * dh: ky * dh + (oh - 1) * sh + 1: sh,
                            kx * dw: kx * dw + (ow - 1) * sw + 1: sw, :]


def activate(x, code):
    if code == 0:
        return x
    if code == 1:
        return np.maximum(x, 0)
    if code == 3:
        return np.clip(x, 0, 6)
    raise SystemExit("activation %d" % code)


def resize_half_pixel(x, out_h, out_w):
    """TFLite's RESIZE_BILINEAR with half_pixel_centers."""
    def axis(size, out):
        position = np.maximum((np.arange(out) + 0.5) * size / out - 0.5, 0)
        low = np.floor(position).astype(int)
        high = np.minimum(low + 1, size - 1)
        return low, high, (position - low).astype(np.float32)
    yl, yh, fy = axis(x.shape[1], out_h)
    xl, xh, fx = axis(x.shape[2], out_w)
    rows = x[:, yl] * (1 - fy)[None, :, None, None] + x[:, yh] * fy[None, :, None, None]
    return rows[:, :, xl] * (1 - fx)[None, None, :, None] + rows[:, :, xh] * fx[None, None, :, None]


def run_tflite(model, picture):
    """The TFLite graph on one N, H, W, C picture."""
    conv = tfl.Converter(model)  # for its constants (float16 widened) only
    values = {model["inputs"][0]: picture}

    def get(i):
        if i in values:
            return values[i]
        return conv.const(i)

    for op in model["ops"]:
        code, ins, outs, o = op["code"], op["inputs"], op["outputs"], op["options"]
        if code == "DEQUANTIZE":
            conv.widened[outs[0]] = conv.const(ins[0])
            continue
        x = get(ins[0])
        if code in ("CONV_2D", "DEPTHWISE_CONV_2D"):
            depthwise = code == "DEPTHWISE_CONV_2D"
            padding, sw, sh = o.scalar(0, "b"), o.scalar(1, "i"), o.scalar(2, "i")
            act = o.scalar(4 if depthwise else 3, "b")
            dw = o.scalar(5 if depthwise else 4, "i", 1)
            dh = o.scalar(6 if depthwise else 5, "i", 1)
            w = get(ins[1])
            kernel = w.shape[1:3]
            if padding == 0:
                x = same_pad(x, kernel, (sh, sw), (dh, dw))
            y = 0
            for ky, kx, part in windows(x, kernel, (sh, sw), (dh, dw)):
                y = y + (part * w[0, ky, kx] if depthwise else part @ w[:, ky, kx, :].T)
            if len(ins) > 2 and ins[2] >= 0:
                y = y + get(ins[2])
            y = activate(y, act)
        elif code == "Convolution2DTransposeBias":
            w, bias = get(ins[1]), get(ins[2])
            _, sh, sw = np.frombuffer(op["custom"][:12], dtype="<i4")
            out_shape = model["tensors"][outs[0]]["shape"]
            kh, kw = w.shape[1:3]
            n, h, wd, _ = x.shape
            full = np.zeros((n, (h - 1) * sh + kh, (wd - 1) * sw + kw, w.shape[0]), np.float32)
            for ky in range(kh):
                for kx in range(kw):
                    full[:, ky: ky + (h - 1) * sh + 1: sh, kx: kx + (wd - 1) * sw + 1: sw] += \
                        x @ w[:, ky, kx, :].T
            top = (full.shape[1] - out_shape[1]) // 2
            left = (full.shape[2] - out_shape[2]) // 2
            y = full[:, top: top + out_shape[1], left: left + out_shape[2]] + bias
        elif code in ("ADD", "MUL"):
            b = get(ins[1])
            y = activate(x + b if code == "ADD" else x * b, o.scalar(0, "b") if o else 0)
        elif code == "AVERAGE_POOL_2D":
            y = activate(x.mean(axis=(1, 2), keepdims=True), o.scalar(5, "b"))
        elif code == "HARD_SWISH":
            y = x * np.clip(x + 3, 0, 6) / 6
        elif code == "RELU":
            y = np.maximum(x, 0)
        elif code == "LOGISTIC":
            y = 1 / (1 + np.exp(-np.clip(x, -80, 80)))
        elif code == "RESIZE_BILINEAR":
            if not o.scalar(3, "b") or o.scalar(2, "b"):
                raise SystemExit("only half-pixel-centre resizing is checked")
            shape = model["tensors"][outs[0]]["shape"]
            y = resize_half_pixel(x, shape[1], shape[2])
        else:
            raise SystemExit("operator %s not checked" % code)
        values[outs[0]] = y.astype(np.float32)
    return values[model["outputs"][0]]


def main(argv):
    out_dir = None
    if "--out" in argv:
        i = argv.index("--out")
        out_dir = argv[i + 1]
        argv = argv[:i] + argv[i + 2:]
    if len(argv) < 4:
        print(__doc__, file=sys.stderr)
        return 2
    model = tfl.read_model(open(argv[1], "rb").read())
    net = cv2.dnn.readNetFromONNX(argv[2])
    worst = 0.0
    for path in argv[3:]:
        bgr = cv2.imread(path)
        rgb = cv2.cvtColor(bgr, cv2.COLOR_BGR2RGB)
        small = cv2.resize(rgb, (256, 256), interpolation=cv2.INTER_AREA).astype(np.float32) / 255
        reference = run_tflite(model, small[None])[0, :, :, 0]
        net.setInput(small.transpose(2, 0, 1)[None].copy())
        converted = net.forward()[0, 0]
        difference = float(np.abs(reference - converted).max())
        agree = float(((reference >= 0.5) == (converted >= 0.5)).mean())
        worst = max(worst, difference)
        print("%-44s max |tflite - onnx| %.2e, same side of 0.5 %.4f, person %.3f" % (
            os.path.basename(path), difference, agree, float((converted >= 0.5).mean())))
        if out_dir:
            mask = cv2.resize(converted, (bgr.shape[1], bgr.shape[0]))
            shown = bgr.copy()
            shown[mask < 0.5] = (0.2 * shown[mask < 0.5] + (204, 0, 0)).astype(np.uint8)
            name = os.path.splitext(os.path.basename(path))[0]
            cv2.imwrite(os.path.join(out_dir, name + ".mask.png"), shown)
    print("worst difference %.2e" % worst)
    return 0 if worst < 1e-3 else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
