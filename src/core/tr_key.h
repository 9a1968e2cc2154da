#pragma once
// Marks a key literal that is stored now and translated later; it expands to
// the literal, and the key check test finds it in the sources.
#define QW_TR_KEY(key) key
