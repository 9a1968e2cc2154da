#!/usr/bin/env python3
"""Writes three tiny ONNX models with the names and ranks of the photo cut-out's models.

  ml/birefnet/birefnet_lite.onnx
      input_image [1,3,1024,1024] -> output_image [1,1,1024,1024] = 4 x the red plane
  ml/mobilesam/mobile_sam_image_encoder.onnx
      input_image [h,w,3] -> image_embeddings [1,6,1,1] = h, w, 3 and the R, G, B of the top left pixel
  ml/mobilesam/sam_mask_decoder_multi.onnx
      six inputs -> masks [1,4,H,W] (H, W from orig_im_size): discs of radii 40, 30, 20, 10
      around the first point, mapped back from the 1024 frame; iou_predictions fixed

Usage: make_tiny_models.py OUTPUT_FOLDER
"""
import os
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

OPSET = [helper.make_opsetid("", 13)]
DISC_RADII = [40.0, 30.0, 20.0, 10.0]
IOU = [0.95, 0.9, 0.88, 0.7]


def const(name, values, dtype=np.float32):
    return numpy_helper.from_array(np.array(values, dtype=dtype), name)


def save(model, path):
    model.ir_version = 7
    onnx.checker.check_model(model)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    onnx.save(model, path)


def subject_model(path):
    graph = helper.make_graph(
        [helper.make_node("Conv", ["input_image", "w"], ["output_image"])],
        "subject",
        [helper.make_tensor_value_info("input_image", TensorProto.FLOAT, [1, 3, 1024, 1024])],
        [helper.make_tensor_value_info("output_image", TensorProto.FLOAT, [1, 1, 1024, 1024])],
        [const("w", [[[[4.0]], [[0.0]], [[0.0]]]])],
    )
    save(helper.make_model(graph, opset_imports=OPSET), path)


def encoder(path):
    nodes = [
        helper.make_node("Shape", ["input_image"], ["shape"]),
        helper.make_node("Cast", ["shape"], ["shape_f"], to=TensorProto.FLOAT),
        helper.make_node("Gather", ["input_image", "zero"], ["top_row"], axis=0),
        helper.make_node("Gather", ["top_row", "zero"], ["top_left"], axis=0),
        helper.make_node("Concat", ["shape_f", "top_left"], ["flat"], axis=0),
        helper.make_node("Reshape", ["flat", "embedding_shape"], ["image_embeddings"]),
    ]
    graph = helper.make_graph(
        nodes,
        "encoder",
        [helper.make_tensor_value_info("input_image", TensorProto.FLOAT, ["h", "w", 3])],
        [helper.make_tensor_value_info("image_embeddings", TensorProto.FLOAT, [1, 6, 1, 1])],
        [const("embedding_shape", [1, 6, 1, 1], np.int64), const("zero", 0, np.int64)],
    )
    save(helper.make_model(graph, opset_imports=OPSET), path)


def decoder(path):
    nodes = [
        # The first point, back in the photo's pixels: coords / (1024 / max(H, W)).
        helper.make_node("Gather", ["point_coords", "zero"], ["points"], axis=0),
        helper.make_node("Gather", ["points", "zero"], ["first"], axis=0),
        helper.make_node("Gather", ["first", "zero"], ["px_model"], axis=0),
        helper.make_node("Gather", ["first", "one"], ["py_model"], axis=0),
        helper.make_node("Gather", ["orig_im_size", "zero"], ["height"], axis=0),
        helper.make_node("Gather", ["orig_im_size", "one"], ["width"], axis=0),
        helper.make_node("Max", ["height", "width"], ["longest"]),
        helper.make_node("Div", ["longest", "side"], ["unscale"]),
        helper.make_node("Mul", ["px_model", "unscale"], ["px"]),
        helper.make_node("Mul", ["py_model", "unscale"], ["py"]),
        # Squared distance of every pixel to it.
        helper.make_node("Range", ["fzero", "width", "fone"], ["xs"]),
        helper.make_node("Range", ["fzero", "height", "fone"], ["ys_flat"]),
        helper.make_node("Unsqueeze", ["ys_flat", "axis1"], ["ys"]),
        helper.make_node("Sub", ["xs", "px"], ["dx"]),
        helper.make_node("Sub", ["ys", "py"], ["dy"]),
        helper.make_node("Mul", ["dx", "dx"], ["dx2"]),
        helper.make_node("Mul", ["dy", "dy"], ["dy2"]),
        helper.make_node("Add", ["dx2", "dy2"], ["d2"]),
        helper.make_node("Sub", ["radii2", "d2"], ["discs"]),
        helper.make_node("Unsqueeze", ["discs", "axis0"], ["masks"]),
        helper.make_node("Identity", ["iou"], ["iou_predictions"]),
    ]
    inits = [
        const("zero", 0, np.int64),
        const("one", 1, np.int64),
        const("fzero", 0.0),
        const("fone", 1.0),
        const("side", 1024.0),
        const("axis0", [0], np.int64),
        const("axis1", [1], np.int64),
        const("radii2", np.square(np.array(DISC_RADII)).reshape(4, 1, 1)),
        const("iou", [IOU]),
    ]
    f = TensorProto.FLOAT
    graph = helper.make_graph(
        nodes,
        "decoder",
        [
            helper.make_tensor_value_info("image_embeddings", f, [1, 6, 1, 1]),
            helper.make_tensor_value_info("point_coords", f, [1, "n", 2]),
            helper.make_tensor_value_info("point_labels", f, [1, "n"]),
            helper.make_tensor_value_info("mask_input", f, [1, 1, 256, 256]),
            helper.make_tensor_value_info("has_mask_input", f, [1]),
            helper.make_tensor_value_info("orig_im_size", f, [2]),
        ],
        [
            helper.make_tensor_value_info("masks", f, [1, 4, "H", "W"]),
            helper.make_tensor_value_info("iou_predictions", f, [1, 4]),
        ],
        inits,
    )
    save(helper.make_model(graph, opset_imports=OPSET), path)


def main():
    out = sys.argv[1]
    subject_model(os.path.join(out, "ml/birefnet/birefnet_lite.onnx"))
    encoder(os.path.join(out, "ml/mobilesam/mobile_sam_image_encoder.onnx"))
    decoder(os.path.join(out, "ml/mobilesam/sam_mask_decoder_multi.onnx"))


if __name__ == "__main__":
    main()
