#!/usr/bin/env python3
"""Converts MediaPipe's selfie segmentation model from TFLite to ONNX, at build time.

OpenCV's dnn reads ONNX, not TFLite. This is a small converter for exactly the operators that
model uses; it reads the TFLite flatbuffer by hand (the Model, SubGraph, Tensor, Buffer, Operator
and OperatorCode tables and the options of the operators it knows) and refuses anything else.

TFLite keeps pictures as N, H, W, C; the ONNX graph keeps them as N, C, H, W throughout: its
input is 1 x 3 x 256 x 256 (R, G, B in [0, 1]), its output 1 x 1 x 256 x 256 (the person's
confidence). Weights are transposed once, here.

    tflite_to_onnx.py MODEL.tflite OUT.onnx     convert
    tflite_to_onnx.py --list MODEL.tflite       name the operators the model uses
"""
import struct
import sys

import flatbuffers.table
import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

# --- the flatbuffer, by hand -------------------------------------------------------------------


class Table:
    """One flatbuffer table; fields by their index in the schema."""

    def __init__(self, buf, pos):
        self.buf = buf
        self.tab = flatbuffers.table.Table(buf, pos)

    def _offset(self, index):
        return self.tab.Offset(4 + 2 * index)

    def scalar(self, index, fmt, default=0):
        o = self._offset(index)
        if not o:
            return default
        return struct.unpack_from("<" + fmt, self.buf, self.tab.Pos + o)[0]

    def table(self, index):
        o = self._offset(index)
        if not o:
            return None
        return Table(self.buf, self.tab.Indirect(self.tab.Pos + o))

    def string(self, index):
        o = self._offset(index)
        if not o:
            return None
        return self.tab.String(self.tab.Pos + o).decode("utf-8")

    def vector(self, index, fmt):
        """A vector of scalars, as a list (fmt: struct letter) or bytes (fmt 'B')."""
        o = self._offset(index)
        if not o:
            return [] if fmt != "B" else b""
        start = self.tab.Vector(o)
        n = self.tab.VectorLen(o)
        if fmt == "B":
            return bytes(self.buf[start:start + n])
        return list(struct.unpack_from("<%d%s" % (n, fmt), self.buf, start))

    def tables(self, index):
        o = self._offset(index)
        if not o:
            return []
        start = self.tab.Vector(o)
        n = self.tab.VectorLen(o)
        return [Table(self.buf, self.tab.Indirect(start + 4 * i)) for i in range(n)]


# The schema's numbers for what this model uses.
BUILTIN = {0: "ADD", 1: "AVERAGE_POOL_2D", 2: "CONCATENATION", 3: "CONV_2D",
           4: "DEPTHWISE_CONV_2D", 6: "DEQUANTIZE", 14: "LOGISTIC", 17: "MAX_POOL_2D", 18: "MUL", 19: "RELU",
           21: "RELU6", 22: "RESHAPE", 23: "RESIZE_BILINEAR", 32: "CUSTOM", 34: "PAD",
           40: "MEAN", 117: "HARD_SWISH"}
FLOAT32, FLOAT16 = 0, 1
PADDING_SAME, PADDING_VALID = 0, 1
ACTIVATION = {0: None, 1: "RELU", 3: "RELU6"}


def read_model(data):
    buf = bytearray(data)
    if buf[4:8] != b"TFL3":
        raise SystemExit("not a TFLite model")
    model = Table(buf, struct.unpack_from("<I", buf, 0)[0])
    codes = []
    for code in model.tables(1):
        builtin = max(code.scalar(0, "b"), code.scalar(3, "i"))
        codes.append(code.string(1) if builtin == 32 else BUILTIN.get(builtin, "BUILTIN_%d" % builtin))
    buffers = [b.vector(0, "B") for b in model.tables(4)]
    subgraphs = model.tables(2)
    if len(subgraphs) != 1:
        raise SystemExit("a model of one subgraph was expected")
    graph = subgraphs[0]
    tensors = []
    for t in graph.tables(0):
        tensors.append({"shape": t.vector(0, "i"), "type": t.scalar(1, "b"),
                        "buffer": t.scalar(2, "I"), "name": t.string(3)})
    ops = []
    for op in graph.tables(3):
        ops.append({"code": codes[op.scalar(0, "I")], "inputs": op.vector(1, "i"),
                    "outputs": op.vector(2, "i"), "options": op.table(4),
                    "custom": op.vector(5, "B")})
    return {"tensors": tensors, "buffers": buffers, "ops": ops,
            "inputs": graph.vector(1, "i"), "outputs": graph.vector(2, "i")}


# --- the conversion ----------------------------------------------------------------------------


class Converter:
    def __init__(self, model):
        self.m = model
        self.nodes = []
        self.initializers = []
        self.count = 0
        # Weights stored as float16 and widened by a DEQUANTIZE: constants of their own.
        self.widened = {}

    def name(self, index):
        return "t%d" % index

    def fresh(self, hint):
        self.count += 1
        return "%s_%d" % (hint, self.count)

    def const(self, index):
        """The values of a constant tensor, in its TFLite layout, or None."""
        if index in self.widened:
            return self.widened[index].copy()
        t = self.m["tensors"][index]
        data = self.m["buffers"][t["buffer"]]
        if not data:
            return None
        kinds = {FLOAT32: "<f4", FLOAT16: "<f2"}
        if t["type"] not in kinds:
            raise SystemExit("tensor %s is neither float32 nor float16" % t["name"])
        return np.frombuffer(data, dtype=kinds[t["type"]]).reshape(t["shape"]).astype(np.float32)

    def add_const(self, array, hint):
        name = self.fresh(hint)
        self.initializers.append(numpy_helper.from_array(np.ascontiguousarray(array), name))
        return name

    def node(self, op_type, inputs, outputs, **attributes):
        self.nodes.append(helper.make_node(op_type, inputs, outputs, name=self.fresh(op_type),
                                           **attributes))

    def activation(self, code, produced, output):
        """Applies a fused activation to `produced`, ending in `output`."""
        kind = ACTIVATION.get(code, "?")
        if kind == "?":
            raise SystemExit("fused activation %d not supported" % code)
        if kind is None:
            self.node("Identity", [produced], [output])
        elif kind == "RELU":
            self.node("Relu", [produced], [output])
        else:
            self.relu6(produced, output)

    def relu6(self, x, output):
        # relu(x) - relu(x - 6): OpenCV 4.6 reads Clip only with the bounds as attributes, which
        # ONNX dropped in opset 11.
        low, shifted, high = self.fresh("r6"), self.fresh("r6"), self.fresh("r6")
        self.node("Relu", [x], [low])
        self.node("Add", [x, self.add_const(np.array(-6.0, dtype=np.float32), "six")], [shifted])
        self.node("Relu", [shifted], [high])
        self.node("Sub", [low, high], [output])

    def shape(self, index):
        return self.m["tensors"][index]["shape"]

    def same_pads(self, in_hw, kernel, stride, dilation):
        """TFLite's SAME padding as ONNX pads (begin h, begin w, end h, end w)."""
        pads_begin, pads_end = [], []
        for size, k, s, d in zip(in_hw, kernel, stride, dilation):
            effective = (k - 1) * d + 1
            out = (size + s - 1) // s
            total = max((out - 1) * s + effective - size, 0)
            pads_begin.append(total // 2)
            pads_end.append(total - total // 2)
        return pads_begin + pads_end

    def pads(self, padding, in_index, kernel, stride, dilation=(1, 1)):
        if padding == PADDING_VALID:
            return [0, 0, 0, 0]
        if padding != PADDING_SAME:
            raise SystemExit("padding %d not supported" % padding)
        shape = self.shape(in_index)
        return self.same_pads(shape[1:3], kernel, stride, dilation)

    def operand(self, index):
        """A tensor as an ONNX input: a graph value, or a constant moved to N, C, H, W terms."""
        value = self.const(index)
        if value is None:
            return self.name(index)
        # Per-channel constants (C, or 1 x 1 x 1 x C) broadcast over C x H x W.
        if value.ndim == 4:
            value = value.transpose(0, 3, 1, 2)
        elif value.ndim == 1 and value.size > 1:
            value = value.reshape(-1, 1, 1)
        return self.add_const(value.astype(np.float32), "c")

    def convert_op(self, op):
        code, ins, outs, options = op["code"], op["inputs"], op["outputs"], op["options"]
        out = self.name(outs[0])
        if code == "DEQUANTIZE":
            value = self.const(ins[0])
            if value is None:
                raise SystemExit("DEQUANTIZE of a computed tensor not supported")
            self.widened[outs[0]] = value
        elif code == "CONV_2D":
            padding, sw, sh = options.scalar(0, "b"), options.scalar(1, "i"), options.scalar(2, "i")
            act = options.scalar(3, "b")
            dw, dh = options.scalar(4, "i", 1), options.scalar(5, "i", 1)
            w = self.const(ins[1])  # O, H, W, I
            kernel = w.shape[1:3]
            inputs = [self.name(ins[0]), self.add_const(w.transpose(0, 3, 1, 2), "w")]
            if len(ins) > 2 and ins[2] >= 0:
                inputs.append(self.add_const(self.const(ins[2]), "b"))
            produced = self.fresh("conv")
            self.node("Conv", inputs, [produced], kernel_shape=list(kernel), strides=[sh, sw],
                      dilations=[dh, dw], pads=self.pads(padding, ins[0], kernel, (sh, sw), (dh, dw)))
            self.activation(act, produced, out)
        elif code == "DEPTHWISE_CONV_2D":
            padding, sw, sh = options.scalar(0, "b"), options.scalar(1, "i"), options.scalar(2, "i")
            multiplier, act = options.scalar(3, "i"), options.scalar(4, "b")
            dw, dh = options.scalar(5, "i", 1), options.scalar(6, "i", 1)
            w = self.const(ins[1])  # 1, H, W, C * multiplier
            channels = self.shape(ins[0])[3]
            if w.shape[3] != channels * max(multiplier, 1) or multiplier > 1:
                raise SystemExit("depth multiplier %d not supported" % multiplier)
            kernel = w.shape[1:3]
            inputs = [self.name(ins[0]), self.add_const(w.transpose(3, 0, 1, 2), "w")]
            if len(ins) > 2 and ins[2] >= 0:
                inputs.append(self.add_const(self.const(ins[2]), "b"))
            produced = self.fresh("dwconv")
            self.node("Conv", inputs, [produced], kernel_shape=list(kernel), strides=[sh, sw],
                      dilations=[dh, dw], group=channels,
                      pads=self.pads(padding, ins[0], kernel, (sh, sw), (dh, dw)))
            self.activation(act, produced, out)
        elif code == "Convolution2DTransposeBias":
            # MediaPipe's custom op: the options are its C struct (padding, stride w, stride h),
            # padding 1 meaning SAME and 2 VALID; weights O, H, W, I, then the bias.
            padding, sw, sh = struct.unpack_from("<iii", op["custom"], 0)
            w = self.const(ins[1])
            kernel = w.shape[1:3]
            in_h, in_w = self.shape(ins[0])[1:3]
            out_h, out_w = self.shape(outs[0])[1:3]
            pads = []
            for size, out_size, k, s in ((in_h, out_h, kernel[0], sh), (in_w, out_w, kernel[1], sw)):
                total = (size - 1) * s + k - out_size
                if total < 0:
                    raise SystemExit("transposed convolution with output padding not supported")
                pads.append(total)
            # Of what is cut, TFLite cuts the smaller half first (as SAME padding begins).
            pads = [pads[0] // 2, pads[1] // 2, pads[0] - pads[0] // 2, pads[1] - pads[1] // 2]
            if padding not in (1, 2):
                raise SystemExit("transposed convolution padding %d not supported" % padding)
            self.node("ConvTranspose",
                      [self.name(ins[0]), self.add_const(w.transpose(3, 0, 1, 2), "w"),
                       self.add_const(self.const(ins[2]), "b")],
                      [out], kernel_shape=list(kernel), strides=[sh, sw], pads=pads)
        elif code in ("ADD", "MUL"):
            act = options.scalar(0, "b") if options else 0
            produced = self.fresh(code.lower())
            self.node("Add" if code == "ADD" else "Mul",
                      [self.operand(ins[0]), self.operand(ins[1])], [produced])
            self.activation(act, produced, out)
        elif code in ("AVERAGE_POOL_2D", "MAX_POOL_2D"):
            padding, sw, sh = options.scalar(0, "b"), options.scalar(1, "i"), options.scalar(2, "i")
            fw, fh, act = options.scalar(3, "i"), options.scalar(4, "i"), options.scalar(5, "b")
            in_h, in_w = self.shape(ins[0])[1:3]
            produced = self.fresh("pool")
            if code == "AVERAGE_POOL_2D" and (fh, fw) == (in_h, in_w) and \
                    self.shape(outs[0])[1:3] == [1, 1]:
                self.node("GlobalAveragePool", [self.name(ins[0])], [produced])
            else:
                pads = self.pads(padding, ins[0], (fh, fw), (sh, sw))
                if code == "AVERAGE_POOL_2D" and any(pads):
                    # TFLite averages only the pixels inside the picture.
                    raise SystemExit("padded average pooling not supported")
                self.node("AveragePool" if code == "AVERAGE_POOL_2D" else "MaxPool",
                          [self.name(ins[0])], [produced], kernel_shape=[fh, fw],
                          strides=[sh, sw], pads=pads)
            self.activation(act, produced, out)
        elif code == "HARD_SWISH":
            self.node("HardSwish", [self.name(ins[0])], [out])
        elif code == "RELU":
            self.node("Relu", [self.name(ins[0])], [out])
        elif code == "RELU6":
            self.relu6(self.name(ins[0]), out)
        elif code == "LOGISTIC":
            self.node("Sigmoid", [self.name(ins[0])], [out])
        elif code == "RESIZE_BILINEAR":
            align, half = options.scalar(2, "b"), options.scalar(3, "b")
            mode = "align_corners" if align else "half_pixel" if half else "asymmetric"
            in_h, in_w = self.shape(ins[0])[1:3]
            out_h, out_w = self.shape(outs[0])[1:3]
            scales = self.add_const(np.array([1, 1, out_h / in_h, out_w / in_w], dtype=np.float32),
                                    "scales")
            roi = self.add_const(np.array([], dtype=np.float32), "roi")
            self.node("Resize", [self.name(ins[0]), roi, scales], [out], mode="linear",
                      coordinate_transformation_mode=mode)
        elif code == "CONCATENATION":
            axis = options.scalar(0, "i")
            rank = len(self.shape(outs[0]))
            if axis < 0:
                axis += rank
            if rank == 4:
                axis = [0, 2, 3, 1][axis]
            self.node("Concat", [self.operand(i) for i in ins], [out], axis=axis)
            if options.scalar(1, "b"):
                raise SystemExit("fused activation on a concatenation not supported")
        else:
            raise SystemExit("operator %s not supported" % code)

    def convert(self):
        for op in self.m["ops"]:
            self.convert_op(op)
        t = self.m["tensors"]

        def value(index):
            n, h, w, c = t[index]["shape"]
            return helper.make_tensor_value_info(self.name(index), TensorProto.FLOAT, [n, c, h, w])

        inputs = [value(i) for i in self.m["inputs"]]
        outputs = [value(i) for i in self.m["outputs"]]
        graph = helper.make_graph(self.nodes, "selfie_segmentation", inputs, outputs,
                                  self.initializers)
        # Opset 14, the first with HardSwish (which OpenCV 4.6 reads).
        model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", 14)],
                                  producer_name="corvantis tflite_to_onnx")
        model.ir_version = 7
        onnx.checker.check_model(model)
        return model


def main(argv):
    if len(argv) == 3 and argv[1] == "--list":
        model = read_model(open(argv[2], "rb").read())
        counts = {}
        for op in model["ops"]:
            counts[op["code"]] = counts.get(op["code"], 0) + 1
        for code, n in sorted(counts.items()):
            print("%-28s %d" % (code, n))
        for i in model["inputs"] + model["outputs"]:
            print(model["tensors"][i]["name"], model["tensors"][i]["shape"])
        return 0
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    model = read_model(open(argv[1], "rb").read())
    onnx_model = Converter(model).convert()
    with open(argv[2], "wb") as f:
        f.write(onnx_model.SerializeToString())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
