#!/bin/sh
echo add-in
