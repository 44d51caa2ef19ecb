// 21-character random identifiers for samples, keys, envelope points and toasts. Each
// character is one random byte's low 6 bits over this alphabet, in this order.
import { customAlphabet } from 'nanoid';

export const ID_ALPHABET = '0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_-';
export const ID_LENGTH = 21;

export const newId: () => string = customAlphabet(ID_ALPHABET, ID_LENGTH);
